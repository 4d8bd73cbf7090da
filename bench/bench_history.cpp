// The lists of all cards at 100,000 cards, 200,000 visits and 100,000 anniversaries: each window's
// myRef and the start-up week count against the same statement stepped through plain sqlite3.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlcipher/sqlite3.h>
#include <vector>

#include "ProgramFolder.h"
#include "app/Startup.h"
#include "core/Settings.h"
#include "core/dm.h"
#include "history/JNRV.h"
#include "history/ListV.h"
#include "history/MonthDay.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/seams.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TEdit.h"
#include "register/main.h"

namespace {

constexpr int kCards = 100000;
constexpr int kVisits = 200000;
constexpr int kAnniversaries = 100000;
// An odd number, so the median is one measured run, the fifth of nine.
constexpr int kRuns = 9;

// Accepts only OK and DONE; a row returned by sqlite3_exec or a step counts as a failure and ends
// the benchmark.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Cards with a name and sex; visits over five years, about 110 a day; anniversaries on every
// month-day of sixty years. One card in twenty is deleted with its history, one visit and one
// anniversary in fifty is voided.
void fill(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    const QByteArray key = settings().myDBPass.toUtf8();
    sqlite3_key(db, key.constData(), key.size());
    // A cache that holds the whole file, so the one big transaction never spills into the journal.
    check(sqlite3_exec(db, "PRAGMA cache_size = -400000; BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* card = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO D_B (theDate, BName, BSex) VALUES ('2024-01-01', ?, ?)", -1, &card,
                             nullptr),
          db);
    // Names repeat after 40,000 cards: 客户0 to 客户19999 occur three times and the others twice, so
    // sorting by name meets equal names.
    for (int i = 0; i < kCards; ++i) {
        const QByteArray name = ("客户" + QString::number(i % 40000)).toUtf8();
        sqlite3_bind_text(card, 1, name.constData(), -1, SQLITE_TRANSIENT);
        // The two literals live as long as the program, so SQLite may keep the pointer. The name
        // is a temporary buffer and has to be copied.
        sqlite3_bind_text(card, 2, i % 2 ? "男" : "女", -1, SQLITE_STATIC);
        check(sqlite3_step(card), db);
        sqlite3_reset(card);
    }
    sqlite3_finalize(card);

    sqlite3_stmt* visit = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO DList (DID, LDate, LType, LMemo, theDel) VALUES (?, ?, '上门', ?, ?)", -1,
                             &visit, nullptr),
          db);
    for (int i = 0; i < kVisits; ++i) {
        // 7919 and 1826 share no factor, so the dates jump about but reach each of the 1,826 days
        // before one repeats: visit 1 falls 615 days after the start. The visits are thus not
        // stored in date order.
        const QByteArray date = QDate(2020, 1, 1).addDays(qint64(i) * 7919 % 1826).toString("yyyy-MM-dd").toUtf8();
        const QByteArray memo = ("拜访内容 谈了合作的事情 " + QString::number(i)).toUtf8();
        // The product goes past the range of int, up to about 9.6 billion, hence qint64. 48271
        // shares no factor with 100,000, so the ids run through all cards twice and each card gets
        // two visits; visit 1 goes to card 48272.
        sqlite3_bind_int(visit, 1, int(1 + qint64(i) * 48271 % kCards));
        sqlite3_bind_text(visit, 2, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(visit, 3, memo.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(visit, 4, i % 50 == 0 ? "是" : "否", -1, SQLITE_STATIC);
        check(sqlite3_step(visit), db);
        sqlite3_reset(visit);
    }
    sqlite3_finalize(visit);

    sqlite3_stmt* anniversary = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO DJNR (DID, JDate, JMemo, theDel) VALUES (?, ?, '生日', ?)", -1,
                             &anniversary, nullptr),
          db);
    for (int i = 0; i < kAnniversaries; ++i) {
        // The year 2000 serves only to supply month and day; the year in the text is set
        // separately, from 1950 to 2009. Row 1 is 233 days after January 1, August 21, and is
        // stored as 1951-08-21.
        const QDate day = QDate(2000, 1, 1).addDays(qint64(i) * 7919 % 366); // a leap year: 02-29 too
        const QByteArray date = (QString::number(1950 + i % 60) + day.toString("-MM-dd")).toUtf8();
        // 16807 shares no factor with 100,000 either, so each card gets exactly one anniversary.
        sqlite3_bind_int(anniversary, 1, int(1 + qint64(i) * 16807 % kCards));
        sqlite3_bind_text(anniversary, 2, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(anniversary, 3, i % 50 == 0 ? "是" : "否", -1, SQLITE_STATIC);
        check(sqlite3_step(anniversary), db);
        sqlite3_reset(anniversary);
    }
    sqlite3_finalize(anniversary);
    // Marks the history through DID and the cards through ID with the same test, so a deleted card
    // has no live visit or anniversary left. The COMMIT stands last in the batch: if an update
    // fails, the batch stops and nothing is committed.
    check(sqlite3_exec(db,
                       "UPDATE DJNR SET theDel = '是' WHERE DID % 20 = 0;"
                       "UPDATE DList SET theDel = '是' WHERE DID % 20 = 0;"
                       "UPDATE D_B SET theDel = '是' WHERE ID % 20 = 0;"
                       "COMMIT;",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_close(db);
}

// Sorts its own copy and takes the middle value; the list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Where the plain side's cell bytes go, so that no cell read can be left out as unused.
volatile size_t g_plainBytes = 0;

// The statement a query last ran, stepped to its end through sqlite3 alone, every cell read as
// text; returns the number of rows.
int plainStep(sqlite3* db, const TADOQuery& query)
{
    // Takes the statement and parameters from the query as they are now, so the window must have
    // run it before. It goes through translateJet because plain SQLite has to be given its own
    // dialect.
    const QByteArray sql = translateJet(query.SQL()).toUtf8();
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), db);
    // Holds the bound texts until the statement is finalized. They are bound as SQLITE_STATIC, so
    // SQLite keeps pointers into these arrays and makes no copies.
    std::vector<QByteArray> values;
    for (const QVariant& value : query.Parameters)
        values.push_back(value.toString().toUtf8());
    for (size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(statement, int(i + 1), values[i].constData(), int(values[i].size()), SQLITE_STATIC);
    const int columns = sqlite3_column_count(statement);
    int rows = 0;
    size_t bytes = 0;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // Asks for the text first, so that the length on the next line is that of the text
            // form, for numbers as well.
            sqlite3_column_text(statement, c);
            bytes += size_t(sqlite3_column_bytes(statement, c));
        }
        ++rows;
    }
    // The loop also ends on an error, so the last code is checked: only DONE means that all rows
    // were read.
    check(rc, db);
    sqlite3_finalize(statement);
    g_plainBytes = bytes;
    return rows;
}

// Both times are medians in milliseconds. what is only a pointer, so the text passed in must
// outlive the figure.
struct Figure {
    const char* what;
    int rows;
    double ours, plain;
};

// run must refill the very query passed in, since plainStep() reads its statement from there. The
// two sides are timed in turn, and rows is what the last run returned.
Figure measure(const char* what, sqlite3* plain, const TADOQuery& query, const std::function<int()>& run)
{
    run(); // warms the page cache and leaves the statement in the query
    plainStep(plain, query);
    std::vector<double> ours, theirs;
    int rows = 0;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(timed([&] { rows = run(); }));
        theirs.push_back(timed([&] { plainStep(plain, query); }));
    }
    return {what, rows, median(ours), median(theirs)};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::setPromptHandler([](const ui::Prompt& p) {
        std::fprintf(stderr, "prompt: %s\n", p.text.toUtf8().constData());
        return int(ui::IDOK);
    });

    QTemporaryDir dir;
    const QString programDir = makeProgramFolder(dir);
    // Fixes today's date before the windows are made, so the default month and the week match the
    // dates printed in the labels.
    seams::setClock(QDateTime(QDate(2024, 5, 7), QTime(10, 0)));

    // The filling happens while the arguments are worked out, so the line appears only when it is
    // done.
    std::printf("filled %d cards, %d visits, %d anniversaries in %.0f ms\n", kCards, kVisits, kAnniversaries,
                timed([&] { fill(programDir + "Data/db.vdb"); }));
    startVorlix();

    // A second connection made from the same connection string, so the plain side opens the same
    // file with the same settings but does not step on the program's own connection.
    TADOConnection plainConnection("Plain");
    plainConnection.ConnectionString = frmDM->ADOConnection1->ConnectionString;
    sqlite3* plain = plainConnection.handle();

    auto* visits = new TfrmListV(frmMain);
    visits->CheckBox1->setChecked(true); // over its default month
    auto* anniversaries = new TfrmJNRV(frmMain);
    // The range runs over the end of the year: as text its start is greater than its end, so a
    // simple between would find nothing.
    anniversaries->Edit1->setText("12-25");
    anniversaries->Edit2->setText("01-07");
    anniversaries->CheckBox1->setChecked(true);
    // Has no statement until countLive() has run once, which the first call in measure() takes
    // care of.
    TADOQuery week("ADOQuery5");

    // The measurements run while the array is being built, one after the other in this order. For
    // the week count the rows column shows the number counted.
    const Figure figures[] = {
        measure("TfrmListV.myRef, 2024-04-07 to 2024-05-07", plain, *visits->ADOQuery1,
                [&] {
                    visits->myRef();
                    return visits->ADOQuery1->RecordCount();
                }),
        measure("TfrmJNRV.myRef, 12-25 to 01-07", plain, *anniversaries->ADOQuery1,
                [&] {
                    anniversaries->myRef();
                    return anniversaries->ADOQuery1->RecordCount();
                }),
        measure("start-up week count, 05-07 to 05-14", plain, week,
                [&] { return monthday::countLive(week, "05-07", "05-14"); }),
    };
    // Not a goal, for the record: the first list of the window, every live visit, before any range.
    auto* allVisits = new TfrmListV(frmMain);
    // Kept out of the array because the loop below prints a goal for each of its entries.
    const Figure first = measure("TfrmListV.myRef, unticked: every visit", plain, *allVisits->ADOQuery1, [&] {
        allVisits->myRef();
        return allVisits->ADOQuery1->RecordCount();
    });
    for (const Figure& f : figures)
        std::printf("%-45s rows %5d  ours %7.2f ms  plain sqlite3_step %7.2f ms  ratio %.2f (goal <= 1.5)\n", f.what,
                    f.rows, f.ours, f.plain, f.ours / f.plain);
    std::printf("%-45s rows %5d  ours %7.2f ms  plain sqlite3_step %7.2f ms  ratio %.2f\n", first.what, first.rows,
                first.ours, first.plain, first.ours / first.plain);

    delete frmMain;
    delete frmDM;
    return 0;
}
