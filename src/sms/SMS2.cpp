#include "sms/SMS2.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include "core/Globals.h"
#include "core/Settings.h"
#include "core/dm.h"
#include "platform/db/TADOQuery.h"
#include "platform/http/TIdHTTP.h"
#include "platform/seams.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBLookupComboBox.h"
#include "platform/ui/TDataSource.h"
#include "platform/ui/TEdit.h"
#include "sms/md5.h"

TfrmSMS2* frmSMS2 = nullptr;

namespace {

const QString kMarker = QStringLiteral("success:");
const QString kFailed = QStringLiteral("错误");
const QString kAccepted = QStringLiteral("100");
// The outcome of a sending names at most this many numbers and reasons, so its box stays readable.
constexpr int kListedNumbers = 20;
constexpr int kListedReasons = 5;
// A refused reply's box shows at most this much of it, so that it fits a screen and opens at once
// even when the gateway answers with a whole page.
constexpr int kShownLines = 20;
constexpr int kShownCharacters = 1000;

// Seconds since 1970-01-01 00:00:00 of the clock's local date and time, every day 86400 seconds,
// less eight hours: the gateway's reckoning, which is Unix time on a clock in UTC+8.
QString timestampText()
{
    const QDateTime now = seams::now();
    const qint64 ms = QDate(1970, 1, 1).daysTo(now.date()) * 86400000LL + now.time().msecsSinceStartOfDay();
    qint64 rounded = (ms + 500) / 1000;
    if ((ms + 500) % 1000 < 0) --rounded; // towards minus infinity before 1970
    return QString::number(rounded - 28800);
}

QString signature(const QString& timestamp)
{
    return Md5ToHex(Md5OfString(mySMSPass + "_" + timestamp + settings().mySignSuffix));
}

// Each number by itself; the commas between them stay as they are.
QString encodedNumbers(const QString& numbers)
{
    QStringList encoded;
    for (const QString& number : numbers.split(','))
        encoded << myURLEncode(number);
    return encoded.join(',');
}

QString gatewayAddress(const char* path)
{
    return "http://" + settings().myGatewayHost + QString::fromLatin1(path);
}

QString replyText(const QByteArray& body)
{
    return gbk::decode(body);
}

// A refused reply as its box shows it: as it came, cut after kShownLines lines or
// kShownCharacters characters, with a note when something was left out.
QString shownReply(const QString& reply)
{
    QString shown = reply.left(kShownCharacters);
    qsizetype lineEnd = -1;
    for (int line = 0; line < kShownLines && (lineEnd = shown.indexOf('\n', lineEnd + 1)) >= 0; ++line) {
    }
    if (lineEnd >= 0) shown.truncate(lineEnd > 0 && shown[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd);
    if (!QStringView(reply).mid(shown.size()).trimmed().isEmpty())
        shown += QStringLiteral("……\n（短信网关的回复过长，只显示了开头部分。）");
    return shown;
}

QLabel* label(QWidget* parent, const char* caption, int left, int top)
{
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->move(left, top);
    return l;
}

TEdit* edit(QWidget* parent, int left, int top, const char* text)
{
    auto* e = new TEdit(parent);
    e->setGeometry(left, top, 209, 21);
    e->setText(QString::fromUtf8(text));
    return e;
}

struct Failure {
    QStringList numbers;
    QString reason;
};

QString outcomeText(int requests, int accepted, int notSent, const std::vector<Failure>& failures)
{
    QStringList numbers, reasons;
    for (const Failure& f : failures) {
        for (const QString& n : f.numbers)
            if (!n.isEmpty()) numbers << n;
        if (!reasons.contains(f.reason)) reasons << f.reason;
    }
    QString text =
        QStringLiteral("短信发送 未全部成功：共发送 %1 次请求，短信网关接受了 %2 次。").arg(requests).arg(accepted);
    if (notSent > 0) text += "\n" + QStringLiteral("短信网关无法连通或没有应答，其余 %1 次请求未再发送。").arg(notSent);
    text += "\n" + QStringLiteral("未发送成功的号码（%1 个）：").arg(numbers.size());
    if (numbers.isEmpty()) text += QStringLiteral("（无号码）");
    text += QStringList(numbers.mid(0, kListedNumbers)).join(QStringLiteral("、"));
    if (numbers.size() > kListedNumbers) text += QStringLiteral(" 等");
    text += "\n" + QStringLiteral("原因：");
    for (const QString& r : reasons.mid(0, kListedReasons))
        text += "\n" + r;
    return text;
}

} // namespace

QString myURLEncode(const QString& source)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString result;
    for (const char c : gbk::encode(source)) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
            result += QLatin1Char(c);
        } else if (byte == ' ') {
            result += QLatin1Char('+');
        } else {
            result += QLatin1Char('%');
            result += QLatin1Char(kHex[byte >> 4]);
            result += QLatin1Char(kHex[byte & 0x0f]);
        }
    }
    return result;
}

TfrmSMS2::TfrmSMS2(QWidget* owner)
    : TForm(owner), ADOQuery1(new TADOQuery("ADOQuery1", this)), DataSource1(new TDataSource(this)),
      IdHTTP1(new TIdHTTP(this))
{
    setCaption(QStringLiteral("短信群发"));
    setOuterSize(670, 400);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(16, 8, 305, 297);
    DBGrid1 = new TDBGrid(GroupBox1);
    DBGrid1->setGeometry(8, 16, 289, 273);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->setTabKeyNavigation(false); // Tab goes on to the channel, not from cell to cell
    PopupMenu1 = new QMenu(this);
    D1 = PopupMenu1->addAction(QStringLiteral("删除 &D"));

    GroupBox2 = new QGroupBox(QStringLiteral("短信内容"), this);
    GroupBox2->setGeometry(328, 8, 305, 297);
    Label1 = label(GroupBox2, "短信通道：", 16, 24);
    DBLookupComboBox1 = new TDBLookupComboBox(GroupBox2);
    DBLookupComboBox1->setGeometry(80, 20, 209, 21);
    Label2 = label(GroupBox2, "短信内容：", 16, 56);
    Memo1 = new QPlainTextEdit(GroupBox2);
    Memo1->setGeometry(80, 52, 209, 89);
    Memo1->setTabChangesFocus(true);
    Label4 = label(GroupBox2, "一个汉字占两个字节。", 80, 152);
    Label3 = label(GroupBox2, "短信内容字节数： 0 个。", 80, 176);
    Label3->setFixedWidth(209);
    CheckBox1 = new QCheckBox(QStringLiteral("短信内容包含姓名"), GroupBox2);
    CheckBox1->move(80, 200);
    Label5 = label(GroupBox2, "姓  名  前：", 16, 232);
    Edit1 = edit(GroupBox2, 80, 228, "尊敬的：");
    Label6 = label(GroupBox2, "姓  名  后：", 16, 264);
    Edit2 = edit(GroupBox2, 80, 260, "，");

    BitBtn1 = new QPushButton(QStringLiteral("发送"), this);
    BitBtn1->setGeometry(428, 320, 75, 25);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setGeometry(540, 320, 75, 25);
    // No default button: Enter in an input sends nothing.
    for (QPushButton* button : {BitBtn1, BitBtn2}) button->setAutoDefault(false);
    Label8 = label(this, "显示余额：", 24, 320);
    Label8->setCursor(Qt::PointingHandCursor);
    Label8->installEventFilter(this);
    Label7 = new QLabel(this);
    Label7->setTextFormat(Qt::PlainText); // a reply is shown as it came, never as markup
    // Wide up to the send button; a long reply wraps onto a second line.
    Label7->setGeometry(88, 320, 332, 32);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label7->setWordWrap(true);

    setTabOrder(DBGrid1, DBLookupComboBox1);
    setTabOrder(DBLookupComboBox1, Memo1);
    setTabOrder(Memo1, CheckBox1);
    setTabOrder(CheckBox1, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    IdHTTP1->Accept = QStringLiteral("text/html, */*");
    IdHTTP1->UserAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");

    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    onTriggered(D1, this, &TfrmSMS2::D1Click);
    ui::onSignal(Memo1, &QPlainTextEdit::textChanged, this, &TfrmSMS2::Memo1Change);
    onClick(BitBtn1, this, &TfrmSMS2::BitBtn1Click);
    onClick(BitBtn2, this, [this] { Close(); });
    create();
}

void TfrmSMS2::FormCreate()
{
    frmDM->DBComSMS1(DBLookupComboBox1);
}

void TfrmSMS2::FormShow()
{
    myRef();
    Memo1->setPlainText(QStringLiteral("祝您身体健康！万事如意！"));
}

bool TfrmSMS2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label8 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        ui::guarded([this] { Label8Click(); });
    return TForm::eventFilter(watched, event);
}

void TfrmSMS2::myRef()
{
    ADOQuery1->Connection = frmDM->ADOConnection1;
    ADOQuery1->Close();
    ADOQuery1->setSQL("SELECT F1 AS 姓名, F2 AS 性别, F3 AS 手机号码, ID FROM D_SMS2 ");
    ADOQuery1->Parameters.clear();
    ADOQuery1->Open();
    DataSource1->setDataSet(ADOQuery1);
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->SetColumnWidth(0, 80);
    DBGrid1->SetColumnWidth(2, 140);
    DBGrid1->SetColumnVisible(3, false);
    GroupBox1->setTitle("名片数量 " + QString::number(ADOQuery1->RecordCount()) + " 条，右键可以删除");
}

void TfrmSMS2::D1Click()
{
    if (ADOQuery1->IsEmpty()) return;
    const int answer =
        ui::MessageBox(this, QStringLiteral("确认要删除名片信息吗？该删除只是不发短信！"), QStringLiteral("删除名片"),
                       ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
    if (answer != ui::IDYES) return;
    frmDM->myESQL("DELETE FROM D_SMS2 WHERE ID = ?", {ADOQuery1->FieldByName("ID").Value()});
    myRef();
}

QString TfrmSMS2::MessageText() const
{
    return Memo1->toPlainText().replace('\n', "\r\n");
}

void TfrmSMS2::Memo1Change()
{
    Label3->setText("短信内容字节数： " + QString::number(gbk::byteLength(MessageText())) + " 个。");
}

void TfrmSMS2::BitBtn1Click()
{
    if (DBLookupComboBox1->KeyValue().isNull()) {
        ui::ShowMessage(QStringLiteral("短信通道 不能为空，请选择！"));
        DBLookupComboBox1->setFocus();
        return;
    }
    const QString message = MessageText();
    if (message.isEmpty()) {
        ui::ShowMessage(QStringLiteral("短信内容 不能为空，请录入！"));
        Memo1->setFocus();
        return;
    }
    const QString channel = DBLookupComboBox1->KeyValue().toString();

    int requests = 0;
    int accepted = 0;
    int notSent = 0;
    QString unanswered; // why the gateway gave no answer, once it gave none
    std::vector<Failure> failures;
    auto send = [&](const QString& numbers, const QString& text) {
        // A gateway that could not be reached or did not answer in time is not asked again in
        // this sending: each further request would hold the window for as long again.
        if (!unanswered.isEmpty()) {
            ++notSent;
            failures.push_back({numbers.split(','), unanswered});
            return;
        }
        QString result;
        ++requests;
        mySMS_Post(channel, numbers, text, result);
        if (result == kAccepted) {
            ++accepted;
            return;
        }
        failures.push_back({numbers.split(','), myFailure});
        if (myUnanswered) unanswered = myFailure;
    };

    if (CheckBox1->isChecked()) {
        for (ADOQuery1->First(); !ADOQuery1->Eof(); ADOQuery1->Next()) {
            const QString name = ADOQuery1->FieldByName("姓名").AsString();
            send(ADOQuery1->FieldByName("手机号码").AsString(), Edit1->Text() + name + Edit2->Text() + message);
        }
    } else {
        QString numbers;
        for (ADOQuery1->First(); !ADOQuery1->Eof(); ADOQuery1->Next())
            numbers += ADOQuery1->FieldByName("手机号码").AsString() + ",";
        // Only a joined text longer than 11 characters loses its last comma: the gateway's list
        // form, kept as it always was.
        if (numbers.size() > 11) numbers.chop(1);
        send(numbers, message);
    }

    // Success is reported only when the gateway took every request; otherwise the window stays
    // open with the numbers that were not sent.
    if (failures.empty()) {
        ui::ShowMessage(QStringLiteral("短信发送 成功！"));
        Close();
        return;
    }
    ui::ShowMessage(outcomeText(requests, accepted, notSent, failures));
}

void TfrmSMS2::Label8Click()
{
    QString result;
    mySMS_YE(result);
    Label7->setText(result);
}

void TfrmSMS2::mySMS_Post(const QString& channel, const QString& numbers, const QString& message, QString& result)
{
    myFailure.clear();
    myUnanswered = false;
    const QString timestamp = timestampText();
    const QString url = gatewayAddress("/houtai/sms.php") + "?cpid=" + myURLEncode(mySMSUser) +
                        "&&password=" + signature(timestamp) + "&&channelid=" + myURLEncode(channel) +
                        "&&tele=" + encodedNumbers(numbers) + "&&msg=" + myURLEncode(message) +
                        "&&timestamp=" + timestamp;
    QString reply;
    try {
        reply = replyText(IdHTTP1->Post(url));
    } catch (const EHttpError& failure) {
        myFailure = failure.message();
        myUnanswered = failure.kind() == EHttpError::Unanswered;
        result = kFailed;
        return;
    }
    if (reply.contains(kMarker)) {
        result = kAccepted;
        return;
    }
    myFailure = QStringLiteral("短信网关拒绝了请求：") + reply.left(kShownCharacters).simplified().left(80);
    ui::ShowMessage(shownReply(reply));
}

void TfrmSMS2::mySMS_YE(QString& result)
{
    const QString timestamp = timestampText();
    const QString url = gatewayAddress("/houtai/sms_ye.php") + "?userid=" + myURLEncode(mySMSUser) +
                        "&&password=" + signature(timestamp) + "&&timestamp=" + timestamp;
    QString reply;
    try {
        reply = replyText(IdHTTP1->Post(url));
    } catch (const EHttpError&) {
        result = kFailed + " ";
        return;
    }
    // The first eight characters go, wherever the marker stands.
    result = reply.contains(kMarker) ? reply.mid(kMarker.size()) : kFailed + " " + reply;
}
