/*
 * Reads .xls sheets at three levels: through a connection and query, through xls::readSheet, and
 * through the raw stream that a separate reader program sends back. Workbooks come from the xlwt
 * helper, which needs the system's Python, or are built byte by byte; they live in a temporary
 * folder made anew for each test. Refusals are judged by the text of the EDatabaseError, so a
 * change of wording breaks tests here. The path of the reader program is shared state, set again
 * before each test because one test replaces it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <xlsxwriter.h>

#include "excel/xls_workbook.h"
#include "platform/db/EDatabaseError.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/excel/XlsReader.h"

using xlstest::Cell;
using xlstest::Row;

namespace {

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

QString workbookConnection(const QString& path)
{
    // The path goes in unquoted, so it must hold no semicolon, which separates the settings of a
    // connection string.
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
           ";Extended Properties=Excel 8.0;Persist Security Info=False";
}

class XlsReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Setting the program here each time keeps the substitutes of
        // WorkbookThatChangesAfterItsCheckIsReadAsChecked from leaking into the next test.
        xls::setReaderProgram(VORLIX_XLSREAD);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Always writes book.xls, so a second call in one test replaces the first workbook; finish
    // with the first one before calling again. It uses EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    QString write(const std::vector<Row>& rows, const QString& sheet = "Sheet1", const QStringList& others = {})
    {
        const QString file = path("book.xls");
        EXPECT_TRUE(xlstest::writeWorkbook(file, rows, sheet, others));
        return file;
    }
    // A failed ASSERT here leaves only this helper, and the calling test runs on. The bytes reach
    // the disk when f goes out of scope, before the caller reads the file.
    void writeBytes(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An unreadable file gives an empty array rather than a failure, so callers that patch the
    // bytes must check the size first.
    QByteArray readBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The message of the failure of opening the file's Sheet1, empty when it opened.
    QString failure(const QString& file)
    {
        try {
            xls::readSheet(file, "Sheet1");
        } catch (const EDatabaseError& e) {
            // Only EDatabaseError is turned into text; an exception of another type goes through
            // and fails the test.
            return e.message();
        }
        return QString();
    }
    // Deletes the folder and all files in it when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(XlsReader, TitlesFromTheFirstRowAndEveryValueAsText)
{
    // The sixth title is left blank although a value stands below it, so the column must survive
    // under a name made from its position, F6.
    const QString file = write({
        {"姓名", "移动电话", "数", "小数", "日期", Cell(), "备注"},
        {"张三", 13812345678.0, 42, 0.1, Cell::date("2024-05-07"), "x", ""},
        {"李四", "010-1234", -7, 3.25, Cell::date("1999-12-31"), Cell(), Cell()},
        {"", 1e21, 100000.5, -0.0, Cell::date("2000-02-29"), Cell(), "尾"},
    });
    TADOConnection connection("ExcelADOCon");
    connection.ConnectionString = workbookConnection(file);
    TADOQuery query("ADOQuery1");
    query.Connection = &connection;
    query.setSQL("Select * from [Sheet1$]");
    query.Open();

    ASSERT_EQ(query.RecordCount(), 3);
    EXPECT_EQ(query.fieldNames(), (QStringList{"姓名", "移动电话", "数", "小数", "日期", "F6", "备注"}));
    const QStringList expected[] = {
        {"张三", "13812345678", "42", "0.1", "2024-05-07", "x", ""},
        {"李四", "010-1234", "-7", "3.25", "1999-12-31", "", ""},
        {"", "1e+21", "100000.5", "0", "2000-02-29", "", "尾"},
    };
    for (const QStringList& row : expected) {
        for (int c = 0; c < row.size(); ++c)
            EXPECT_EQ(query.Fields(c).AsString(), row[c]) << "column " << c;
        query.Next();
    }
    // Three calls of Next on three records must have moved past the last one; First then has to
    // bring the query back from there.
    EXPECT_TRUE(query.Eof());
    query.First();
    EXPECT_EQ(query.FieldByName("移动电话").AsString(), "13812345678");
    query.Next();
    // Row two's F6 cell was left out of the workbook and must come back as null, which the
    // comparison of texts above does not show.
    EXPECT_TRUE(query.FieldByName("F6").IsNull());
}

// 2100, 2200 and 2300 are no leap years; Excel's own 1900-02-29 is left to those who kept it.
TEST_F(XlsReader, DatesReadAsTheCalendarHasThem)
{
    // Excel counts 1900-01-01 as day 1 and 1900-03-01 as day 61, since it gives day 60 to a 29
    // February that never was. The two dates stand on either side of that gap, so one fixed offset
    // cannot read both.
    const QStringList dates{"1900-01-01", "1900-03-01", "2024-02-29", "2100-02-28", "2100-03-01",
                            "2100-12-31", "2101-01-01", "2200-03-01", "2400-02-29", "9999-12-31"};
    std::vector<Row> rows{{"日期"}};
    for (const QString& date : dates)
        rows.push_back({Cell::date(date)});
    const auto result = xls::readSheet(write(rows), "Sheet1");
    // Stops the test on a wrong count, as the loop below indexes the result by the list of dates.
    ASSERT_EQ(result->rowCount(), dates.size());
    for (int r = 0; r < dates.size(); ++r)
        EXPECT_EQ(result->text(r, 0), dates[r]);
}

TEST_F(XlsReader, NumbersReadAsTheirShortestText)
{
    // Shortest means the fewest digits that give the same double back. 9007199254740993 is 2^53 +
    // 1, which no double holds, so the literal itself already rounds to ...992. An eleven-digit
    // phone number must come out without an exponent.
    const struct {
        double value;
        const char* text;
    } kCases[] = {
        {13812345678.0, "13812345678"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {-2.5, "-2.5"},
        {1e-7, "1e-07"},
        {9007199254740993.0, "9007199254740992"},
        {1e300, "1e+300"},
        {-0.0, "0"},
        {123456789012.0, "123456789012"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(xls::numberText(c.value), c.text) << c.value;
}

TEST_F(XlsReader, SheetNamedSheet1AmongOthersWithoutLetterCase)
{
    // The wanted sheet comes third, after two empty ones. Taking the first sheet would give 封面,
    // and matching by prefix would give Sheet10.
    const QString file = write({{"姓名"}, {"王五"}}, "sheet1", {"封面", "Sheet10"});
    const auto result = xls::readSheet(file, "Sheet1");
    ASSERT_EQ(result->rowCount(), 1);
    EXPECT_EQ(result->text(0, 0), "王五");
}

TEST_F(XlsReader, TitleRowOnlyAndEmptySheet)
{
    EXPECT_EQ(xls::readSheet(write({{"姓名", "性别"}}), "Sheet1")->rowCount(), 0);
    // A title row alone is no record, so both sheets have zero rows; only the wholly empty one
    // also has zero columns.
    const auto empty = xls::readSheet(write({}), "Sheet1");
    EXPECT_EQ(empty->rowCount(), 0);
    EXPECT_EQ(empty->columnCount(), 0);
}

TEST_F(XlsReader, FilesThatAreNoWorkbookFailWithAChineseMessage)
{
    const QString good = write({{"姓名"}, {"张三"}});
    const QByteArray workbook = readBytes(good);

    writeBytes(path("empty.xls"), QByteArray());
    writeBytes(path("text.xls"), "姓名,性别\n张三,男\n");
    // Both this cut and the noise below keep the first 512 bytes of a real workbook, so they pass
    // for one at first and fail only in FreeXL, whose code then stands in the message.
    writeBytes(path("cut.xls"), workbook.left(700));
    QByteArray noise = workbook.left(512);
    noise.append(QByteArray(4096, '\xAB'));
    writeBytes(path("noise.xls"), noise);
    {
        // A genuine .xlsx under an .xls name: the message must tell the user the true format.
        // workbook_close writes the file and frees the book, so it has to come before the rename.
        lxw_workbook* book = workbook_new(path("new.xlsx").toUtf8().constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
        worksheet_write_string(sheet, 0, 0, "姓名", nullptr);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
        ASSERT_TRUE(QFile::rename(path("new.xlsx"), path("renamed.xls")));
    }
    ASSERT_TRUE(xlstest::writeWorkbook(path("noSheet1.xls"), {{"姓名"}}, "名片", {"Sheet2"}));

    const struct {
        const char* file;
        const char* says;
    } kCases[] = {
        {"missing.xls", "文件不存在"},
        {"empty.xls", "文件是空的"},
        {"text.xls", "不是 Excel 97-2003 工作簿"},
        {"renamed.xls", ".xlsx"},
        {"cut.xls", "（FreeXL -"},
        {"noise.xls", "（FreeXL -"},
        {"noSheet1.xls", "中没有工作表“Sheet1”"},
    };
    for (const auto& c : kCases) {
        const QString message = failure(path(c.file));
        EXPECT_TRUE(message.startsWith("无法打开Excel文件“" + path(c.file) + "”") || message.startsWith("Excel文件“"))
            << c.file << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << c.file << ": " << message.toStdString();
    }
}

// Opening a pipe for reading waits for a writer; a device never ends.
TEST_F(XlsReader, PipeDeviceOrFolderIsRefusedWithoutWaiting)
{
    const QByteArray pipe = QFile::encodeName(path("pipe.xls"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // The device is reached through a link, so the check has to look at the link's target.
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero.xls")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.xls"));
    // Should the read wait on the pipe after all, a writer comes by, so that the test fails instead of hanging.
    std::atomic<bool> done{false};
    // A non-blocking open for writing fails as long as nobody reads the pipe. Once it succeeds, a
    // reader was waiting, and the open and close release it. The thread gives up after 200 tries
    // of 20 ms, about 4 seconds.
    std::thread writer([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            ::usleep(20000);
        }
    });
    for (const char* name : {"pipe.xls", "zero.xls", "folder.xls"}) {
        EXPECT_EQ(failure(path(name)), "无法打开Excel文件“" + path(name) + "”：这不是一个普通文件。");
    }
    // Ends the polling early; the join must follow, because destroying a thread that is still
    // joinable terminates the program.
    done = true;
    writer.join();
}

TEST_F(XlsReader, FileOverTheSizeLimitIsRefusedUnread)
{
    QFile big(path("big.xls"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // One byte over the limit, the smallest size that must be refused; resize extends the file
    // without the test writing 64 MB.
    ASSERT_TRUE(big.resize(xls::kMaxFileBytes + 1));
    big.close();
    EXPECT_TRUE(failure(path("big.xls")).contains("文件大于 64 MB")) << failure(path("big.xls")).toStdString();
}

// FreeXL follows the header's chain of extra FAT sectors as far as the header says, here
// 4 billion times round one sector that names itself; the reader's memory limit ends it.
TEST_F(XlsReader, CraftedFatChainEndsInAMessageNotAHang)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap reserves its room up front, past the reader's memory limit";
#endif
    QByteArray bytes = readBytes(write({{"姓名"}, {"张三"}}));
    // The patches below end at 512 + 4 * 127 + 4 = 1024, so a shorter file would be written past
    // its end.
    ASSERT_GE(bytes.size(), 1024);
    auto put32 = [&](int at, quint32 v) { std::memcpy(bytes.data() + at, &v, 4); };
    put32(0x44, 0);           // first DIFAT sector: sector 0
    put32(0x48, 0xFFFFFFFFu); // number of DIFAT sectors
    // The last of the 128 entries, at offset 1020, is the link to the next sector in the chain.
    // Its value 0 leads back to the same sector.
    for (int i = 0; i < 128; ++i)
        put32(512 + 4 * i, i == 127 ? 0 : 1); // sector 0 names sector 1 and itself
    writeBytes(path("loop.xls"), bytes);
    const QString message = failure(path("loop.xls"));
    EXPECT_TRUE(message.contains("（FreeXL -4）")) << message.toStdString(); // out of memory, in the reader
}

// A mutated workbook on which FreeXL itself reads through a wild pointer: the reader program dies,
// the program does not.
TEST_F(XlsReader, WorkbookThatCrashesFreeXlIsADamagedFile)
{
    // FreeXL never returns here, so the message carries no code, unlike those for cut.xls and
    // noise.xls.
    EXPECT_EQ(failure(VORLIX_FIXTURES "/freexl_crash.xls"),
              "无法读取Excel文件“" VORLIX_FIXTURES "/freexl_crash.xls”：文件已损坏。");
}

// The reader program parses the bytes that were checked, whatever happens to the file meanwhile.
TEST_F(XlsReader, WorkbookThatChangesAfterItsCheckIsReadAsChecked)
{
    const QString file = write({{"姓名"}, {"张三"}});
    const QString reader = path("reader.sh");
    QFile script(reader);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        ("#!/bin/sh\nhead -c 4096 /dev/urandom > '" + file + "'\nexec '" VORLIX_XLSREAD "' \"$@\"\n").toUtf8());
    // Close before running it: the text must be on disk, and Linux refuses to execute a file that
    // is open for writing.
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));

    // The missing program has to be tried first, because running the script replaces the workbook
    // with noise.
    xls::setReaderProgram(path("missing-reader"));
    const QString missing = failure(file);
    EXPECT_TRUE(
        missing.startsWith("无法读取Excel文件“" + file + "”：读取程序“" + path("missing-reader") + "”无法启动（"))
        << missing.toStdString();

    xls::setReaderProgram(reader);
    EXPECT_EQ(xls::readSheet(file, "Sheet1")->text(0, 0), "张三");
    EXPECT_EQ(QFile(file).size(), 4096); // the file did change
}

// Other threads of the program may be in the middle of a charset conversion, holding iconv's lock,
// whenever a workbook is read; the reader program must not depend on that lock being free.
TEST_F(XlsReader, ReadIsUnharmedByOtherThreadsConverting)
{
    const QString file = write({{"姓名"}, {"张三"}});
    std::atomic<bool> stop{false};
    std::vector<std::thread> converting;
    for (int i = 0; i < 4; ++i)
        converting.emplace_back([&] {
            while (!stop) {
                const iconv_t cd = iconv_open("UTF-8", "CP1252");
                if (cd != iconv_t(-1)) iconv_close(cd);
            }
        });
    QString message;
    // Repeats the read to give a clash of threads a chance to show, and stops at the first failure
    // so that its message is kept.
    for (int i = 0; i < 20 && message.isEmpty(); ++i)
        message = failure(file);
    // The threads are stopped and joined before the check, as they refer to stop, a local of this
    // test.
    stop = true;
    for (std::thread& t : converting)
        t.join();
    EXPECT_EQ(message, "");
}

TEST_F(XlsReader, TheStreamFromTheReaderIsCheckedBeforeUse)
{
    const QString file = write({{"姓名", "性别"}, {"张三", "男"}});
    QByteArray stream;
    // Pieces are appended because the callback may get the stream in several calls.
    xls::encodeSheet(file.toUtf8().constData(), "Sheet1", [&](const char* d, size_t n) {
        stream.append(d, qsizetype(n));
        return true;
    });
    EXPECT_EQ(xls::decodeSheet(stream, file, "Sheet1")->text(0, 0), "张三");
    // Every cut of the stream is a damaged file, never a crash or a partial sheet.
    for (int n = 0; n < stream.size(); ++n)
        EXPECT_THROW(xls::decodeSheet(stream.left(n), file, "Sheet1"), EDatabaseError) << n;
    QByteArray huge = stream;
    const quint32 rows = 0x7FFFFFFF;
    // The row count follows the five opening bytes. The value is the largest positive 32-bit
    // integer, so a test for negative counts alone would not catch it.
    std::memcpy(huge.data() + 5, &rows, 4);
    EXPECT_THROW(xls::decodeSheet(huge, file, "Sheet1"), EDatabaseError);
}

// A reader that FreeXL broke may claim the largest sheet and send only its titles: the check costs
// memory in proportion to what was sent, not to what was claimed.
TEST_F(XlsReader, StreamClaimingTheLargestSheetCostsOnlyWhatItHolds)
{
    QByteArray stream("VXS1D");
    const quint32 dims[] = {quint32(xls::kMaxRows), quint32(xls::kMaxColumns)};
    stream.append(reinterpret_cast<const char*>(dims), sizeof dims);
    stream.append(QByteArray(xls::kMaxColumns, 'N'));
    stream.append('Z');

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    ASSERT_TRUE(statm);
    ASSERT_EQ(std::fscanf(statm, "%lu", &pages), 1);
    std::fclose(statm);
    // Room for 16 MB more; the cell index of the sheet claimed would take over 80.
    rlimit tight = before;
    // The first number in statm is the size of the address space in pages, so the limit is today's
    // size plus 16 MB. Only the soft limit is lowered, which lets the process raise it again.
    tight.rlim_cur = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(16) << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    QString message;
    try {
        xls::decodeSheet(stream, "big.xls", "Sheet1");
    } catch (const EDatabaseError& e) {
        message = e.message();
    } catch (const std::bad_alloc&) {
        // Caught so that the old limit is restored below before anything is asserted; the text
        // then fails the comparison.
        message = "out of memory";
    }
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &before), 0);
    EXPECT_EQ(message, "无法读取Excel文件“big.xls”：文件已损坏。");
}

TEST_F(XlsReader, OnlyTheSheetStatementIsAnsweredAndNothingIsWritten)
{
    TADOConnection connection("ExcelADOCon");
    connection.ConnectionString = workbookConnection(write({{"姓名"}, {"张三"}}));
    TADOQuery query("ADOQuery1");
    query.Connection = &connection;
    // In turn: a sheet without brackets and dollar sign, a choice of columns, and text after the
    // statement.
    for (const char* sql : {"select * from Sheet1", "Select 姓名 from [Sheet1$]", "Select * from [Sheet1$]; drop"}) {
        query.setSQL(sql);
        EXPECT_THROW(query.Open(), EDatabaseError) << sql;
    }
    query.setSQL("  select  *  FROM [Sheet1$] ");
    EXPECT_NO_THROW(query.Open());
    query.setSQL("Delete * from [Sheet1$]");
    try {
        query.ExecSQL();
        ADD_FAILURE() << "a workbook took a statement";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Excel文件只能读取")) << e.message().toStdString();
    }
    EXPECT_FALSE(xls::isWorkbookConnection("provider=Microsoft.Jet.OLEDB.4.0;Data Source=x;Extended Properties=\"\""));
    EXPECT_TRUE(
        xls::isWorkbookConnection("Provider=microsoft.jet.oledb.4.0;Extended Properties=\"Excel 8.0;HDR=Yes\""));
}

TEST_F(XlsReader, SheetOfTheMostRowsABiff8SheetHolds)
{
    const QString file = path("rows.xls");
    // The title, one card and kMaxRows - 2 copies of it fill kMaxRows sheet rows. Without the
    // title that is kMaxRows - 1 records, the last at index kMaxRows - 2.
    ASSERT_TRUE(
        xlstest::writeWorkbook(file, {{"姓名", "移动电话"}, {"张三", 13800000000.0}}, "Sheet1", {}, xls::kMaxRows - 2));
    const auto result = xls::readSheet(file, "Sheet1");
    ASSERT_EQ(result->rowCount(), xls::kMaxRows - 1);
    EXPECT_EQ(result->text(xls::kMaxRows - 2, 1), "13800000000");
}

TEST_F(XlsReader, SampleWorkbookBesideTheProgramHoldsThe24TitlesAndNoCard)
{
    // The sample is looked for in the folder of the file that VORLIX_NO_JPG names. Its titles must
    // match cardTitles in order as well as in wording.
    const QString sample = QFileInfo(VORLIX_NO_JPG).dir().filePath("名片导入实例.xls");
    const auto result = xls::readSheet(sample, "Sheet1");
    EXPECT_EQ(result->names(), xlstest::cardTitles());
    EXPECT_EQ(result->rowCount(), 0);
}

} // namespace
