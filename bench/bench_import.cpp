// The spreadsheet import of 10,000 cards, each insert committed on its own, against one bulk
// insert of the same rows in a single transaction through plain SQLite on the same file; and the
// time the preview of that workbook takes to open and paint. Run twice: with the connection as
// the engine leaves it, and with WAL and synchronous=NORMAL set on it here.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlcipher/sqlite3.h>

#include "ProgramFolder.h"
#include "../tests/excel/xls_workbook.h"
#include "app/Startup.h"
#include "core/Settings.h"
#include "core/dm.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/excel/XlsReader.h"
#include "platform/seams.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TDBGrid.h"
#include "register/indata.h"
#include "register/main.h"

namespace {

constexpr int kCards = 10000;

// Accepts SQLITE_ROW too, besides OK and DONE.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The connection is closed first, so that the file is not replaced beneath an open handle. The
// side files must go as well, since a leftover WAL or journal does not belong to the new copy.
void freshDatabase(const QString& path)
{
    frmDM->ADOConnection1->Close();
    // The empty suffix stands for the database itself. It has to be removed because QFile::copy
    // does not overwrite an existing file.
    for (const char* side : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + side);
    QFile::copy(VORLIX_TEST_DB, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Starts with the title row, fills each cell with its title and the card number, then replaces
// some columns. Card 7 becomes 供应商, 姓名7, 男, with the number 13800000007.
std::vector<xlstest::Row> cards()
{
    std::vector<xlstest::Row> rows{xlstest::titleRow()};
    const char* types[] = {"客户", "朋友", "同事", "供应商"};
    for (int i = 0; i < kCards; ++i) {
        xlstest::Row row;
        for (const QString& title : xlstest::cardTitles())
            row.emplace_back(title + " " + QString::number(i));
        row[0] = QString(types[i % 4]);
        row[1] = "姓名" + QString::number(i);
        row[2] = QString(i % 2 ? "男" : "女");
        // Stored as a number and not as text, so the reader has to turn a numeric cell back into
        // its digits. A double holds a value of this size exactly.
        row[4] = 13800000000.0 + i;
        row[10] = QString("北京");
        rows.push_back(row);
    }
    return rows;
}

// The same rows through one prepared insert: in a single transaction, or (perRow) each committed
// on its own, the least any import that commits every card can cost.
double bulkInsert(const QString& path, const TResultSet& sheet, bool wal, bool perRow = false)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    const QByteArray key = settings().myDBPass.toUtf8();
    sqlite3_key(db, key.constData(), key.size());
    // The first real read of the file: a wrong key fails here, before the clock starts.
    check(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), db);
    // Set before the timing, so that switching the mode is not counted.
    if (wal)
        check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db);
    std::string sql = "INSERT INTO D_B (theDate";
    for (const auto& c : TfrmInData::kColumns)
        sql += std::string(", ") + c.column;
    sql += ", theDel) VALUES (?";
    // One question mark for the date is already there; this adds one for each column and one more
    // for theDel.
    for (size_t i = 0; i < std::size(TfrmInData::kColumns) + 1; ++i)
        sql += ", ?";
    sql += ")";
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* insert = nullptr;
    // Without BEGIN, SQLite commits each step by itself, which is what perRow measures.
    if (!perRow) check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), db);
    // The titles are looked up once, not for each row; fields[c] is the sheet column that feeds
    // column c of the insert.
    std::vector<int> fields;
    for (const auto& c : TfrmInData::kColumns)
        fields.push_back(sheet.columnIndex(QString::fromUtf8(c.title)));
    for (int r = 0; r < sheet.rowCount(); ++r) {
        sqlite3_bind_text(insert, 1, "2024-05-07", -1, SQLITE_STATIC);
        for (size_t c = 0; c < fields.size(); ++c) {
            const QByteArrayView v = sheet.bytes(r, fields[c]);
            // Parameter 1 is the date, so column c goes to c + 2 and theDel comes after the last:
            // with three columns they take 2 to 4 and theDel takes 5.
            sqlite3_bind_text(insert, int(c + 2), v.data(), int(v.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_text(insert, int(fields.size() + 2), "否", -1, SQLITE_STATIC);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (!perRow) check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    // Taken after the commit but before the close, whose cleaning up is not part of the insert.
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::setPromptHandler([](const ui::Prompt& p) {
        std::printf("  message: %s\n", p.text.toUtf8().constData());
        return int(ui::IDOK);
    });

    QTemporaryDir dir;
    const QString programDir = makeProgramFolder(dir);
    const QString db = programDir + "Data/db.vdb";
    xls::setReaderProgram(VORLIX_XLSREAD);
    // The same day that bulkInsert() writes as the card date.
    seams::setClock(QDateTime(QDate(2024, 5, 7), QTime(10, 0)));

    const QString book = programDir + "cards.xls";
    QElapsedTimer timer;
    timer.start();
    if (!xlstest::writeWorkbook(book, cards())) {
        std::fprintf(stderr, "xlwt under /usr/bin/python3 is needed to write the workbook\n");
        return 1;
    }
    std::printf("workbook of %d cards written in %.0f ms (%lld bytes)\n", kCards, timer.nsecsElapsed() / 1e6,
                QFile(book).size());
    // Answers the file dialog with the workbook, so Button1Click() can run without a user.
    seams::setFileChooser([book](QWidget*, const QString&, const QString&) { return book; });
    startVorlix();
    // Read once and used for all the plain inserts, so their times contain no reading of the
    // workbook.
    const auto sheet = xls::readSheet(book, "Sheet1");

    // "wal" as the one argument runs the second measurement alone.
    const bool walOnly = argc > 1 && QByteArray(argv[1]) == "wal";
    // Each measurement gets a new copy of the database, so none of them inserts into a table that
    // an earlier one has already filled.
    for (const bool wal : {false, true}) {
        if (walOnly && !wal) continue;
        std::printf("%s\n", wal ? "connection with PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL set here:"
                                : "connection as the engine leaves it:");
        freshDatabase(db);
        const double perRow = bulkInsert(db, *sheet, wal, true);
        freshDatabase(db);
        const double bulk = bulkInsert(db, *sheet, wal);
        freshDatabase(db);
        // synchronous belongs to a connection and not to the file, so it must be set on the
        // program's own handle, after freshDatabase() has closed the earlier one.
        if (wal)
            check(sqlite3_exec(frmDM->ADOConnection1->handle(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL",
                               nullptr, nullptr, nullptr),
                  frmDM->ADOConnection1->handle());
        // Asks the connection for the modes in force, so the output shows what was measured and
        // not just what was requested.
        TADOQuery mode("Mode");
        mode.Connection = frmDM->ADOConnection1;
        mode.setSQL("PRAGMA journal_mode");
        mode.Open();
        const QString journal = mode.Fields(0).AsString();
        mode.setSQL("PRAGMA synchronous");
        mode.Open();
        std::printf("  journal_mode=%s synchronous=%s\n", journal.toUtf8().constData(),
                    mode.Fields(0).AsString().toUtf8().constData());

        auto* window = new TfrmInData(frmMain);
        window->show();
        // Lets the empty window paint before the clock starts, so only the preview itself is
        // timed.
        QApplication::processEvents();
        timer.restart();
        window->Button1Click();
        // Works off the paint events that the click left waiting, so the time includes the
        // painting.
        QApplication::processEvents();
        const double preview = timer.nsecsElapsed() / 1e6;
        std::printf("  preview: %s, opened and painted in %.0f ms (goal <= 1000)\n",
                    window->GroupBox2->title().toUtf8().constData(), preview);

        timer.restart();
        // Imports the rows of the preview opened above, so it must come after Button1Click().
        window->BitBtn1Click();
        const double import = timer.nsecsElapsed() / 1e6;
        mode.setSQL("SELECT COUNT(*) FROM D_B");
        mode.Open();
        // Milliseconds times 1,000 give microseconds: an import of 2,000 ms would be 200 us a
        // card.
        std::printf("  import: %.0f ms for %s cards, %.1f us a card\n", import,
                    mode.Fields(0).AsString().toUtf8().constData(), import * 1000 / kCards);
        std::printf("  bulk insert in one transaction: %.0f ms; import / bulk = %.1f (goal <= 3)\n", bulk,
                    import / bulk);
        std::printf("  plain SQLite, the same prepared insert committed row by row: %.0f ms (%.1f x bulk)\n", perRow,
                    perRow / bulk);
    }
    // Closes the database before the temporary folder is deleted on return.
    frmDM->ADOConnection1->Close();
    return 0;
}
