// The spreadsheet exports to the written file: the card list of 10,000 cards with all 25 columns
// shown (the main window's "Excel"), and a visit list of 100,000 rows (the cross-card visits).
// Each is set against libxlsxwriter writing the same texts straight, with one format per cell.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <vector>
#include <xlsxwriter.h>

#include "ProgramFolder.h"
#include "app/Login.h"
#include "app/Startup.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/dm.h"
#include "history/ListExport.h"
#include "platform/db/TADOQuery.h"
#include "platform/seams.h"
#include "platform/ui/Messages.h"
#include "register/main.h"

namespace {

constexpr int kCards = 10000;
// Makes 100,000 visits in all, the size of the second export.
constexpr int kVisitsPerCard = 10;
constexpr int kRuns = 5;

// Accepts only OK and DONE. A statement that yields a row would end the benchmark here, so it
// suits only statements without results.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Writes with plain sqlite3 in one transaction and closes the file again. It has to run before
// startVorlix(), so that the program starts on the filled tables.
void fill(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    const QByteArray key = settings().myDBPass.toUtf8();
    sqlite3_key(db, key.constData(), key.size());
    // Without a WHERE the update reaches each row of D_XS, which turns on all the list columns the
    // export is to write.
    check(sqlite3_exec(db, "BEGIN; UPDATE D_XS SET theXS = 1;", nullptr, nullptr, nullptr), db);
    const char* columns[] = {"theDate", "theType", "BName", "BSex",  "BPho",  "BMob",  "BMail", "BQQ",  "BMSN",
                             "BWW",     "BDes",    "DArea", "DCity", "DName", "DPart", "DJob",  "DAdd", "DPho",
                             "DFax",    "DPos",    "DWWW",  "FAdd",  "FPho",  "FPro",  "FDes"};
    // Names and question marks both come from the array above, so they cannot get out of step.
    // theDel stands first with a fixed value and takes no parameter, which is why column c is
    // bound as parameter c + 1.
    std::string sql = "INSERT INTO D_B (theDel";
    for (const char* column : columns)
        sql += std::string(", ") + column;
    sql += ") VALUES ('否'";
    for (size_t i = 0; i < std::size(columns); ++i)
        sql += ", ?";
    sql += ")";
    sqlite3_stmt* card = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &card, nullptr), db);
    for (int i = 0; i < kCards; ++i) {
        for (size_t c = 0; c < std::size(columns); ++c) {
            // Each text names its column and card, as "BName 内容 7" for card 7, so the cells of one
            // card differ from one another.
            const QByteArray value = (QString(columns[c]) + " 内容 " + QString::number(i)).toUtf8();
            // The byte array is gone at the end of this pass, before the statement is stepped, so
            // SQLite must take its own copy.
            sqlite3_bind_text(card, int(c + 1), value.constData(), -1, SQLITE_TRANSIENT);
        }
        check(sqlite3_step(card), db);
        // A statement has to be reset before it can be bound and stepped again.
        sqlite3_reset(card);
    }
    sqlite3_finalize(card);
    sqlite3_stmt* visit = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO DList (DID, LDate, LType, LMemo) VALUES (?, ?, '上门', ?)", -1, &visit,
                             nullptr),
          db);
    // The card ids go round in a circle: visits 0, 10,000, 20,000 and so on belong to card 1,
    // which gives each card ten. The dates repeat after 1,500 days, so visit 1,500 falls on
    // 2020-01-01 again.
    for (int i = 0; i < kCards * kVisitsPerCard; ++i) {
        const QByteArray date = QDate(2020, 1, 1).addDays(i % 1500).toString("yyyy-MM-dd").toUtf8();
        const QByteArray memo = ("谈了新的合作方案，约定下次再见 " + QString::number(i)).toUtf8();
        sqlite3_bind_int(visit, 1, 1 + i % kCards);
        sqlite3_bind_text(visit, 2, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(visit, 3, memo.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(visit), db);
        sqlite3_reset(visit);
    }
    // sqlite3_close refuses to close a connection that still has unfinished statements.
    sqlite3_finalize(visit);
    check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// Takes a copy, so the caller's order stays as it was. With five runs it returns the third
// smallest; the list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same texts written straight through libxlsxwriter: the floor under any export.
double plainWriter(TADOQuery& list, const QString& folder)
{
    // The query must already be open. The time includes walking it and converting each text to
    // UTF-8, not just the calls to the library.
    QElapsedTimer timer;
    timer.start();
    const QByteArray path = QFile::encodeName(folder + "/plain.xlsx");
    lxw_workbook* book = workbook_new(path.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // One format object is shared by all the cells.
    lxw_format* cell = workbook_add_format(book);
    format_set_border(cell, LXW_BORDER_THIN);
    format_set_font_size(cell, 9);
    // Row 0 stays empty where a title line would stand, and column 0 takes the running number, so
    // field c goes into column c + 1.
    int row = 1;
    for (list.First(); !list.Eof(); list.Next(), ++row) {
        worksheet_write_string(sheet, lxw_row_t(row), 0, QByteArray::number(row).constData(), cell);
        for (int c = 0; c < list.FieldCount(); ++c)
            worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c + 1),
                                   list.Fields(c).AsString().toUtf8().constData(), cell);
    }
    // The library puts the file together and writes it here, and frees the book with its sheet and
    // format, so none of them may be used afterwards.
    workbook_close(book);
    QFile::remove(QString::fromLocal8Bit(path));
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, which chooses its platform then. A value
    // already set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Answers each prompt with OK, so that no dialog can stop the run, and prints its text so that
    // an unexpected message is noticed.
    ui::setPromptHandler([](const ui::Prompt& p) {
        std::fprintf(stderr, "prompt: %s\n", p.text.toUtf8().constData());
        return int(ui::IDOK);
    });
    // The spreadsheet program's own start is not counted: the opener only notes the file.
    QString opened;
    // Returning true tells the export that the file was opened. The path is kept for discard().
    seams::setSpreadsheetOpener([&opened](const QString& path) {
        opened = path;
        return true;
    });
    // Takes the size first, then deletes the whole folder around the exported file. It relies on
    // an export having just set the path.
    const auto discard = [&opened] {
        const qint64 bytes = QFileInfo(opened).size();
        QDir(QFileInfo(opened).absolutePath()).removeRecursively();
        return bytes;
    };

    QTemporaryDir dir;
    const QString programDir = makeProgramFolder(dir);

    QElapsedTimer timer;
    timer.start();
    fill(programDir + "Data/db.vdb");
    std::printf("filled %d cards and %d visits in %.0f ms\n", kCards, kCards * kVisitsPerCard,
                timer.nsecsElapsed() / 1e6);
    startVorlix();

    std::vector<double> cards, cardsPlain;
    qint64 bytes = 0;
    for (int i = 0; i < kRuns; ++i) {
        // click() returns only after the connected slots have run, so the time covers the export
        // up to the finished file.
        timer.restart();
        frmMain->BitBtn2->click();
        cards.push_back(timer.nsecsElapsed() / 1e6);
        bytes = discard();
        // Walks the main window's own query, so both sides write the same cards.
        cardsPlain.push_back(plainWriter(*frmMain->ADOQuery1, dir.path()));
    }
    std::printf("card export: %d cards x %d columns, %lld bytes: median %.0f ms (goal <= 2000), "
                "plain writer %.0f ms, ratio %.2f\n",
                frmMain->ADOQuery1->RecordCount(), frmMain->ADOQuery1->FieldCount() - 1, bytes, median(cards),
                median(cardsPlain), median(cards) / median(cardsPlain));

    TADOQuery visits("ADOQuery1");
    visits.Connection = frmDM->ADOConnection1;
    // The result columns carry the Chinese titles as aliases. Visits on the same day are sorted by
    // name, and those of the same name with the highest id first.
    visits.setSQL("SELECT LDate AS 拜访日期, BName AS 姓名, BSex AS 性别, LType AS 拜访方式, LMemo AS 拜访内容, "
                  "DList.DID AS myID FROM DList INNER JOIN D_B ON DList.DID = D_B.ID "
                  "WHERE (DList.ID > 0) AND (DList.theDel <> ?) ORDER BY LDate, BName, DList.ID DESC");
    // Fills the one question mark, so visits marked as deleted are left out.
    visits.Parameters = {QStringLiteral("是")};
    visits.Open();
    std::vector<double> history, historyPlain;
    for (int i = 0; i < kRuns; ++i) {
        timer.restart();
        exportList(ListExport::VisitsOfAllCards, visits);
        history.push_back(timer.nsecsElapsed() / 1e6);
        // Each run overwrites the size, so the line printed below gives that of the last export.
        bytes = discard();
        historyPlain.push_back(plainWriter(visits, dir.path()));
    }
    std::printf("visit export: %d rows, %lld bytes: median %.0f ms (goal <= 5000), plain writer %.0f ms, ratio %.2f\n",
                visits.RecordCount(), bytes, median(history), median(historyPlain),
                median(history) / median(historyPlain));

    delete frmLogin;
    delete frmMain;
    delete frmDM;
    return 0;
}
