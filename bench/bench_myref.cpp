// The card list refresh at 100,000 cards, 200,000 visits and 100,000 anniversaries: TfrmMain::myRef
// against its list statement alone, stepped through plain sqlite3 calls (every column read as text)
// on the program's own connection, with its key and page cache, and on a plain connection with the
// engine's default settings; with the prepared column layout and with every column shown; the
// quick search on a name; and the time from a successful login click to the main window painted.
//   bench_myref [runs]
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <sqlcipher/sqlite3.h>
#include <vector>

#include "ProgramFolder.h"
#include "app/Login.h"
#include "app/Startup.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/dm.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/seams.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TEdit.h"
#include "register/main.h"

namespace {

constexpr int kCards = 100000;
constexpr int kVisits = 200000;
constexpr int kAnniversaries = 100000;

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

class Values {
public:
    std::string chinese(int minChars, int maxChars)
    {
        static const QString pool =
            QStringLiteral("的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可"
                           "主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度");
        const int n = minChars + int(m_random() % unsigned(maxChars - minChars + 1));
        QString s;
        for (int i = 0; i < n; ++i)
            s += pool[int(m_random() % unsigned(pool.size()))];
        return s.toStdString();
    }
    std::string digits(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += char('0' + m_random() % 10);
        return s;
    }
    std::string date()
    {
        char text[11];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned(2000 + m_random() % 25),
                      unsigned(1 + m_random() % 12), unsigned(1 + m_random() % 28));
        return text;
    }
    template <size_t N> const char* pick(const char* const (&list)[N]) { return list[m_random() % N]; }
    unsigned next(unsigned n) { return m_random() % n; }

private:
    std::mt19937 m_random{20240507};
};

struct Insert {
    Insert(sqlite3* db, const char* sql) : db(db) { check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db); }
    ~Insert() { sqlite3_finalize(stmt); }
    void run(const std::vector<std::string>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(stmt, int(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
    }
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
};

// Cards with every field filled, one in twenty deleted; visits and anniversaries spread over
// random cards, one in twenty voided.
void fill(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    const QByteArray key = settings().myDBPass.toUtf8();
    sqlite3_key(db, key.constData(), key.size());
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    Values v;
    {
        Insert card(db,
                    "INSERT INTO D_B (theDate, theType, BName, BSex, BPho, BMob, BMail, BQQ, BMSN, BWW, BDes, "
                    "DArea, DCity, DName, DPart, DJob, DAdd, DPho, DFax, DPos, DWWW, FAdd, FPho, FPro, FDes, "
                    "theDel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const char* const types[] = {"客户", "朋友", "同事", "供应商"};
        const char* const surnames[] = {"张", "王", "李", "赵", "陈", "刘", "欧阳", "司马"};
        const char* const areas[] = {"北京", "上海", "广东", "浙江", "江苏", "四川", "内蒙古", "黑龙江"};
        const char* const jobs[] = {"经理", "总监", "工程师", "销售代表", "董事长"};
        for (int i = 0; i < kCards; ++i) {
            const std::string n = std::to_string(i);
            card.run({v.date(),
                      v.pick(types),
                      v.pick(surnames) + v.chinese(1, 2),
                      i % 2 ? "男" : "女",
                      "010-" + v.digits(8),
                      "13" + v.digits(9),
                      "user" + n + "@example.com",
                      v.digits(9),
                      "wx_" + v.digits(8),
                      "ww" + n,
                      v.chinese(5, 30),
                      v.pick(areas),
                      v.chinese(2, 3),
                      v.chinese(4, 12) + "有限公司",
                      v.chinese(2, 4) + "部",
                      v.pick(jobs),
                      v.chinese(6, 14) + "路",
                      "020-" + v.digits(8),
                      "020-" + v.digits(8),
                      v.digits(6),
                      "www.company" + n + ".com.cn",
                      v.chinese(6, 14) + "小区",
                      "0755-" + v.digits(8),
                      v.pick(surnames) + v.chinese(1, 2),
                      v.chinese(0, 30),
                      i % 20 == 0 ? "是" : "否"});
        }
        Insert visit(db, "INSERT INTO DList (DID, LDate, LType, LMemo, theDel) VALUES (?, ?, ?, ?, ?)");
        const char* const kinds[] = {"拜访", "电话", "宴请", "会议"};
        for (int i = 0; i < kVisits; ++i)
            visit.run({std::to_string(1 + v.next(kCards)), v.date(), v.pick(kinds), v.chinese(10, 80),
                       i % 20 == 0 ? "是" : "否"});
        Insert day(db, "INSERT INTO DJNR (DID, JDate, JMemo, theDel) VALUES (?, ?, ?, ?)");
        const char* const memos[] = {"生日", "结婚纪念日", "入职纪念日"};
        for (int i = 0; i < kAnniversaries; ++i)
            day.run({std::to_string(1 + v.next(kCards)), v.date(), v.pick(memos) + v.chinese(0, 10),
                     i % 20 == 0 ? "是" : "否"});
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The card list's own statement, as myRef last ran it, stepped with no layer between: every
// column of every row read as text.
double plainList(sqlite3* db)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray sql = translateJet(frmMain->ADOQuery1->SQL()).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr), db);
    std::vector<QByteArray> texts;
    for (const QVariant& value : frmMain->ADOQuery1->Parameters)
        texts.push_back(value.toString().toUtf8());
    for (size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(stmt, int(i + 1), texts[i].constData(), int(texts[i].size()), SQLITE_STATIC);
    const int columns = sqlite3_column_count(stmt);
    qint64 bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c) {
            sqlite3_column_text(stmt, c);
            bytes += sqlite3_column_bytes(stmt, c);
        }
    sqlite3_finalize(stmt);
    return bytes ? timer.nsecsElapsed() / 1e6 : 0;
}

template <typename F> double timed(F&& f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e6;
}

struct Figures {
    std::vector<double> refresh, plain, own;
    void print(const char* what, const char* goal)
    {
        const double ours = median(refresh), same = median(own), theirs = median(plain);
        std::printf("  %s: myRef median %.1f ms; its list statement alone through sqlite3_step %.1f ms on the "
                    "program's own connection, ratio %.2f%s; %.1f ms on a plain connection, ratio %.2f\n",
                    what, ours, same, ours / same, goal, theirs, ours / theirs);
    }
};

// The goal is read against the program's own connection: the same key, the same page cache, so both
// sides step through the same cached pages. The plain connection decrypts what its small default
// cache cannot hold, which makes any refresh look cheap beside it.
void measure(const char* layout, int runs, sqlite3* plain)
{
    sqlite3* own = frmDM->ADOConnection1->handle();
    Figures list, search;
    frmMain->myWhere.clear(); // the previous layout's search left its condition
    frmMain->myRef();
    plainList(own); // the same pages in the cache for both
    for (int i = 0; i < runs; ++i) {
        frmMain->myWhere.clear();
        list.refresh.push_back(timed([] { frmMain->myRef(); }));
        list.plain.push_back(plainList(plain));
        list.own.push_back(plainList(own));
    }
    const QString counts = frmMain->Label1->text() + " " + frmMain->Label5->text() + " " + frmMain->Label2->text();
    frmMain->Edit3->setText(QStringLiteral("张三"));
    for (int i = 0; i < runs; ++i) {
        search.refresh.push_back(timed([] { frmMain->BitBtn1->click(); }));
        search.plain.push_back(plainList(plain));
        search.own.push_back(plainList(own));
    }
    const QString found = frmMain->Label1->text();
    frmMain->Edit3->clear();
    frmMain->CheckBox3->setChecked(false);

    std::printf("%s layout, %d columns; %s\n", layout, frmMain->DBGrid1->ColumnCount() - 1,
                counts.toUtf8().constData());
    list.print("every live card", " (goal <= 2)");
    search.print(("quick search on a name, " + found).toUtf8().constData(), "");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is known, also into a file
    ui::setPromptHandler([](const ui::Prompt& p) {
        std::fprintf(stderr, "prompt: %s\n", p.text.toUtf8().constData());
        return int(ui::IDOK);
    });
    // At login the week's anniversaries open modal; nobody is there to close them.
    seams::setModalRunner([](QDialog& dialog) {
        dialog.setResult(0);
        dialog.show();
        dialog.close();
        return dialog.result();
    });

    QTemporaryDir dir;
    const QString programDir = makeProgramFolder(dir);

    QElapsedTimer timer;
    timer.start();
    fill(programDir + "Data/db.vdb");
    std::printf("filled %d cards, %d visits, %d anniversaries in %.0f ms\n", kCards, kVisits, kAnniversaries,
                timer.nsecsElapsed() / 1e6);

    timer.restart();
    startVorlix();
    std::printf("start-up (first refresh included): %.0f ms\n", timer.nsecsElapsed() / 1e6);

    sqlite3* plain = nullptr;
    check(sqlite3_open_v2((programDir + "Data/db.vdb").toUtf8().constData(), &plain, SQLITE_OPEN_READWRITE, nullptr),
          plain);
    const QByteArray key = settings().myDBPass.toUtf8();
    sqlite3_key(plain, key.constData(), key.size());
    measure("prepared", runs, plain);
    frmDM->myESQL("UPDATE D_XS SET theXS = 1");
    measure("all-columns", runs, plain);
    sqlite3_close(plain);

    // Login: from the click to the main window shown and its grid painted.
    bool painted = false;
    struct PaintSpy : QObject {
        bool* flag;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) *flag = true;
            return false;
        }
    } spy;
    spy.flag = &painted;
    frmMain->DBGrid1->viewport()->installEventFilter(&spy);
    frmLogin->Edit1->setText("123456");
    timer.restart();
    frmLogin->BitBtn1->click();
    while (!painted && timer.elapsed() < 10000)
        QApplication::processEvents();
    const double login = timer.nsecsElapsed() / 1e6;
    // The paint event is delivered before painting; let it finish.
    QApplication::processEvents();
    std::printf("login click to main window painted: %.1f ms (goal <= 1000), shown %d\n", login,
                int(frmMain->isVisible()));
    frmMain->DBGrid1->viewport()->removeEventFilter(&spy);
    delete frmLogin;
    delete frmMain;
    delete frmDM;
    return 0;
}
