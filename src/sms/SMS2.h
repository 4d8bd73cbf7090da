#pragma once
#include <QString>

#include "platform/ui/TForm.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TADOQuery;
class TDataSource;
class TDBGrid;
class TDBLookupComboBox;
class TEdit;
class TIdHTTP;

// The bulk SMS window: the recipients refilled by the main window, the channel, the message,
// sending through the gateway and the account's balance.
class TfrmSMS2 : public TForm {
    Q_OBJECT
public:
    explicit TfrmSMS2(QWidget* owner);

    QGroupBox* GroupBox1;
    TDBGrid* DBGrid1;
    QMenu* PopupMenu1;
    QAction* D1;
    QGroupBox* GroupBox2;
    QLabel* Label1;
    TDBLookupComboBox* DBLookupComboBox1; // the channel
    QLabel* Label2;
    QPlainTextEdit* Memo1; // the message
    QLabel* Label4;
    QLabel* Label3;       // the byte counter
    QCheckBox* CheckBox1; // one message per recipient, with the name put in
    QLabel* Label5;
    TEdit* Edit1; // text before the name
    QLabel* Label6;
    TEdit* Edit2;         // text after the name
    QPushButton* BitBtn1; // 发送
    QPushButton* BitBtn2; // 退出
    QLabel* Label8;       // 显示余额：
    QLabel* Label7;       // the balance
    TADOQuery* ADOQuery1;
    TDataSource* DataSource1;
    TIdHTTP* IdHTTP1; // the gateway requests of this opening, with their cookies

    void myRef();
    void D1Click();
    void Memo1Change();
    void BitBtn1Click();
    void Label8Click();

    // One send request. result becomes "100" when the gateway accepted it and "错误" when the
    // request failed; a refused request shows the gateway's reply and leaves result as it was.
    void mySMS_Post(const QString& channel, const QString& numbers, const QString& message, QString& result);
    // One balance request; result is the balance text, "错误 " and a refused reply, or "错误 " alone
    // after a failed request.
    void mySMS_YE(QString& result);
    // Why the last send request was not accepted, for the outcome of a sending, and whether the
    // gateway gave no answer at all.
    QString myFailure;
    bool myUnanswered = false;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The message as sent: line breaks as carriage return and line feed.
    QString MessageText() const;
};

// Percent-encodes a query value over its GBK bytes: letters and digits stay, a blank becomes "+",
// every other byte "%XX".
QString myURLEncode(const QString& source);

extern TfrmSMS2* frmSMS2;
