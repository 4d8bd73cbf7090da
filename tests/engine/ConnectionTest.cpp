#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <pwd.h>
#include <set>
#include <signal.h>
#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "EngineTest.h"

namespace {

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A copy of the test's database alone in a folder of its own.
QString copyInto(const QString& source, const QString& folder)
{
    QDir().mkpath(folder);
    QFile::remove(folder + "db.vdb");
    EXPECT_TRUE(QFile::copy(source, folder + "db.vdb"));
    QFile::setPermissions(folder + "db.vdb", QFile::ReadOwner | QFile::WriteOwner);
    return folder + "db.vdb";
}

const auto kWritable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const auto kReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner;

// Another program saves a row in WAL mode and is killed with the file open (the WAL and its index
// stay), or closes it last without folding it back (the file stays in WAL mode, alone).
void leaveInWalMode(const QString& path, bool killed)
{
    auto save = [&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(db, "qzk408", 6);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        const int rc = sqlite3_exec(db, "INSERT INTO D_Type (theName) VALUES ('留下')", nullptr, nullptr, nullptr);
        return std::make_pair(db, rc);
    };
    if (!killed) {
        const auto [db, rc] = save();
        EXPECT_EQ(rc, SQLITE_OK);
        sqlite3_close(db);
        return;
    }
    const pid_t child = fork();
    if (child == 0) _exit(save().second == SQLITE_OK ? 0 : 1); // ends without closing, as if killed
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
}

} // namespace

TEST(ConnectionText, OnlyTheFileAndThePasswordBind)
{
    const QString text = connectionText(QStringLiteral("/opt/名片 管理/Data/db.vdb"), QStringLiteral("a;b\"\"c"));
    EXPECT_EQ(TADOConnection::pairValue(text, "Data Source"), QStringLiteral("/opt/名片 管理/Data/db.vdb"));
    EXPECT_EQ(TADOConnection::pairValue(text, "Jet OLEDB:Database Password"), "a;b\"c");
    EXPECT_EQ(TADOConnection::pairValue(text, "jet oledb:database password"), "a;b\"c");
    EXPECT_EQ(TADOConnection::pairValue(text, "Jet OLEDB:New Database Password"), "");
    EXPECT_EQ(TADOConnection::pairValue(text, "provider"), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(TADOConnection::pairValue(text, "Mode"), "Share Deny None");
    EXPECT_EQ(TADOConnection::pairValue(text, "Jet OLEDB:Don't Copy Locale on Compact"), "False");
    EXPECT_EQ(TADOConnection::pairValue(text, "Jet OLEDB:SFP"), "False");
    EXPECT_EQ(TADOConnection::pairValue(text, "Password"), "");
    EXPECT_EQ(text.count(';') - 1, 17); // one ';' inside the quoted password
}

class ConnectionTest : public EngineTest {};

TEST_F(ConnectionTest, OpensOnTheFirstStatementAndStaysOpen)
{
    // A folder with blanks and Chinese characters, as a user's program folder may be.
    const QString folder = programDir() + QStringLiteral("名片 管理/Data/");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(dbPath(), folder + "db.vdb"));
    connection.ConnectionString = connectionText(folder + "db.vdb");
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(open("select theName from D_Sex"), QStringLiteral("男|女"));
    EXPECT_TRUE(connection.Connected());
    query.Close();
    EXPECT_TRUE(connection.Connected());
}

TEST_F(ConnectionTest, AFileThatCannotBeOpenedFailsNamingItCreatesNothingAndIsTriedAgain)
{
    const QString folder = programDir() + "Other/";
    QDir().mkpath(folder);
    const QString path = folder + "db.vdb";
    const struct {
        const char* what;
        std::function<void()> prepare;
        QString password;
        QString reason;
    } kCases[] = {
        {"missing file", [] {}, "qzk408", QStringLiteral("文件不存在。")},
        {"wrong password", [&] { QFile::copy(dbPath(), path); }, "wrong",
         QStringLiteral("密码错误或不是数据库文件。（file is encrypted or is not a database）")},
        {"no database",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'x'));
         },
         "qzk408", QStringLiteral("密码错误或不是数据库文件。（file is encrypted or is not a database）")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        c.prepare();
        const QStringList before = filesIn(folder);
        TADOConnection db("ADOConnection1");
        db.ConnectionString = connectionText(path, c.password);
        TADOQuery q;
        q.Connection = &db;
        q.setSQL("select theName from D_Sex");
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(errorOf([&] { q.Open(); }), QStringLiteral("无法打开数据库文件“%1”：%2").arg(path, c.reason));
            EXPECT_FALSE(db.Connected());
            EXPECT_FALSE(q.Active());
            EXPECT_EQ(filesIn(folder), before); // no db, no -wal, no -shm
        }
        // Once the right file is in place, the next statement opens it.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(dbPath(), path));
        db.ConnectionString = connectionText(path);
        q.Open();
        EXPECT_EQ(q.RecordCount(), 2);
        EXPECT_TRUE(db.Connected());
        db.Close();
    }
}

TEST_F(ConnectionTest, TwoConnectionsShareOneFile)
{
    TADOConnection other("ADOConnection2");
    other.ConnectionString = connectionText(dbPath());
    TADOQuery second("ADOQuery2");
    second.Connection = &other;

    execute("INSERT INTO D_SMS2 (F1) VALUES (?)", {"朋友"});
    second.setSQL("select F1 from D_SMS2");
    second.Open();
    EXPECT_EQ(rows(second), QStringLiteral("朋友"));

    second.setSQL("INSERT INTO D_SMS2 (F1) VALUES (?)");
    second.Parameters = {"客户"};
    second.ExecSQL();
    EXPECT_EQ(open("select F1 from D_SMS2 order by ID"), QStringLiteral("朋友|客户"));

    // A result once loaded holds no lock: the other side still writes.
    second.setSQL("UPDATE D_SMS2 SET F1 = ? WHERE F1 = ?");
    second.Parameters = {"同事", "朋友"};
    second.ExecSQL();
    EXPECT_EQ(open("select F1 from D_SMS2 order by ID"), QStringLiteral("同事|客户"));
}

// The file at rest holds every committed change: while connections run the WAL sits beside it,
// and the last one to close folds it back and leaves the file in rollback mode.
TEST_F(ConnectionTest, TheFileAloneHoldsEveryChangeOnceTheLastConnectionIsClosed)
{
    const QString folder = programDir() + "Data/";
    execute("INSERT INTO D_Type (theName) VALUES (?)", {"先"});
    EXPECT_EQ(open("PRAGMA journal_mode"), "wal");
    EXPECT_TRUE(filesIn(folder).contains("db.vdb-wal"));

    TADOConnection other("ADOConnection2");
    other.ConnectionString = connectionText(dbPath());
    TADOQuery second("ADOQuery2");
    second.Connection = &other;
    second.setSQL("INSERT INTO D_Type (theName) VALUES ('后')");
    second.ExecSQL();
    // The other program still has the file: closing this one neither waits nor takes the WAL away.
    connection.Close();
    EXPECT_TRUE(filesIn(folder).contains("db.vdb-wal"));
    second.setSQL("SELECT theName FROM D_Type WHERE theName IN ('先', '后') ORDER BY ID");
    second.Open();
    EXPECT_EQ(rows(second), QStringLiteral("先|后"));
    other.Close();
    EXPECT_EQ(filesIn(folder), QStringList{"db.vdb"});

    // The file copied alone holds both changes and is in rollback mode at rest.
    const QString copy = copyInto(dbPath(), programDir() + "Copy/");
    QFile::setPermissions(copy, QFile::ReadOwner);
    connection.ConnectionString = connectionText(copy);
    EXPECT_EQ(open("SELECT theName FROM D_Type WHERE theName IN ('先', '后') ORDER BY ID"), QStringLiteral("先|后"));
    EXPECT_EQ(open("PRAGMA journal_mode"), "delete");
}

// A copy of the file alone, taken while the program runs (a backup, a mail), holds what was saved
// a moment before: the WAL is folded back soon after the last commit of a burst.
TEST_F(ConnectionTest, WhileTheProgramRunsTheFileAloneCatchesUpSoonAfterASave)
{
    execute("INSERT INTO D_Type (theName) VALUES (?)", {"运行中"});
    ASSERT_TRUE(connection.Connected());
    const auto copyHoldsIt = [&] {
        const QString copy = copyInto(dbPath(), programDir() + "Copy/");
        sqlite3* db = nullptr;
        sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(db, "qzk408", 6);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM D_Type WHERE theName = '运行中'", -1, &stmt, nullptr);
        const bool holds = stmt && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        QDir(programDir() + "Copy/").removeRecursively();
        return holds;
    };
    EXPECT_TRUE(QTest::qWaitFor(copyHoldsIt, 5000));
    EXPECT_TRUE(connection.Connected());
}

// A file that may not be written, or whose folder may not be, opens for reading: the lists work,
// every write fails with a clear message, and no side file is made that a later start would trip on.
// The write bits decide, so a file marked read-only stays so also for a user the system lets write.
TEST_F(ConnectionTest, AReadOnlyFileOpensForReadingAndLeavesNothingBehind)
{
    const struct {
        const char* what;
        QFile::Permissions file, folder;
    } kCases[] = {
        {"file marked read-only", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, kWritable},
        {"folder not writable", QFile::ReadOwner | QFile::WriteOwner, kReadOnlyFolder},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const QString folder = programDir() + "ReadOnly/";
        const QString path = copyInto(dbPath(), folder);
        QFile::setPermissions(path, c.file);
        QFile::setPermissions(folder, c.folder);

        TADOConnection db("ADOConnection1");
        db.ConnectionString = connectionText(path);
        TADOQuery q("ADOQuery1");
        q.Connection = &db;
        q.setSQL("select theName from D_Sex");
        q.Open();
        EXPECT_EQ(rows(q), QStringLiteral("男|女"));
        EXPECT_TRUE(db.ReadOnly());
        q.setSQL("INSERT INTO D_Type (theName) VALUES ('新')");
        EXPECT_EQ(errorOf([&] { q.ExecSQL(); }),
                  QStringLiteral("数据库文件是只读的，无法保存修改。（attempt to write a readonly database）"));
        EXPECT_EQ(filesIn(folder), QStringList{"db.vdb"});
        db.Close();
        EXPECT_EQ(filesIn(folder), QStringList{"db.vdb"});

        // Writable again, the next start writes as ever.
        QFile::setPermissions(folder, kWritable);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        q.ExecSQL();
        EXPECT_FALSE(db.ReadOnly());
        db.Close();
        EXPECT_EQ(filesIn(folder), QStringList{"db.vdb"});
        connection.ConnectionString = connectionText(path);
        EXPECT_EQ(open("SELECT COUNT(*) FROM D_Type WHERE theName = '新'"), "1");
        connection.Close();
    }
}

// A file left in WAL mode: a read-only start reads the WAL that lies beside it, and where the WAL or
// its index is missing refuses with a clear message instead of making them: made by a read-only
// start, with the file's read-only mode, they would block every later start. A writable start then
// reads every saved row and folds the WAL back.
TEST_F(ConnectionTest, AReadOnlyStartOnAFileLeftInWalModeMakesNoSideFile)
{
    const QString refused = QStringLiteral("无法打开数据库文件“%1”：数据库文件的日志还没有写回文件（上次可能没有正常"
                                           "退出），只读时无法打开；请在数据库文件可以写入时启动一次程序。（%2）");
    const struct {
        const char* what;
        bool killed;
        const char* removed;
        const char* engineText; // empty: the read-only start reads the saved row
    } kCases[] = {
        {"killed with the file open", true, nullptr, ""},
        {"closed last by another program", false, nullptr, "unable to open database file"},
        {"killed, the WAL index removed by hand", true, "db.vdb-shm", "unable to open database file"},
    };
    const QString folder = programDir() + "Left/";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        const QString path = copyInto(dbPath(), folder);
        leaveInWalMode(path, c.killed);
        if (c.removed) QFile::remove(folder + c.removed);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const QStringList before = filesIn(folder);

        TADOConnection db("ADOConnection1");
        db.ConnectionString = connectionText(path);
        TADOQuery q("ADOQuery1");
        q.Connection = &db;
        q.setSQL("SELECT COUNT(*) FROM D_Type WHERE theName = '留下'");
        const QString error = errorOf([&] { q.Open(); });
        if (*c.engineText) {
            EXPECT_EQ(error, refused.arg(path, c.engineText));
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(rows(q), "1");
        }
        db.Close();
        EXPECT_EQ(filesIn(folder), before);

        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        q.Open();
        EXPECT_EQ(rows(q), "1");
        db.Close();
        EXPECT_EQ(filesIn(folder), QStringList{"db.vdb"});
    }
}

// The same for a user the system does not let write: a file of another user, as the tests run as
// root, is tried under the "nobody" account in a child process, at rest and while the owner's
// program has it open (its WAL index then belongs to the owner and may not be written either).
TEST_F(ConnectionTest, AFileOfAnotherUserOpensForReading)
{
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and a nobody account";
    const QString folder = programDir() + "Shared/";
    const QString path = copyInto(dbPath(), folder);
    const auto everyoneReads = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(path, everyoneReads);
    for (const QString& dir : {programDir(), folder})
        QFile::setPermissions(dir, kWritable | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther |
                                       QFile::WriteOther); // the folder is writable by all
    for (const bool ownerRuns : {false, true}) {
        SCOPED_TRACE(ownerRuns ? "while the owner's program has it open" : "at rest");
        // The owner's program saves a card and keeps the file open until the reader is done.
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t owner = ownerRuns ? fork() : -1;
        if (owner == 0) {
            TADOConnection db("ADOConnection1");
            db.ConnectionString = connectionText(path);
            TADOQuery q("ADOQuery1");
            q.Connection = &db;
            q.setSQL("INSERT INTO D_Type (theName) VALUES ('在用')");
            if (!errorOf([&] { q.ExecSQL(); }).isEmpty()) _exit(1);
            char byte = 1;
            if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) _exit(2);
            db.Close();
            _exit(0);
        }
        char byte = 0;
        if (ownerRuns) {
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
        }
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(10);
            TADOConnection db("ADOConnection1");
            db.ConnectionString = connectionText(path);
            TADOQuery q("ADOQuery1");
            q.Connection = &db;
            q.setSQL("select count(*) from D_Type where theName = '在用'");
            if (!errorOf([&] { q.Open(); }).isEmpty() || q.Fields(0).AsString() != (ownerRuns ? "1" : "0")) _exit(11);
            if (!db.ReadOnly()) _exit(12);
            q.setSQL("INSERT INTO D_Type (theName) VALUES ('新')");
            if (!errorOf([&] { q.ExecSQL(); }).startsWith(QStringLiteral("数据库文件是只读的"))) _exit(13);
            db.Close();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (ownerRuns) {
            ASSERT_EQ(write(done[1], &byte, 1), 1);
            ASSERT_EQ(waitpid(owner, &status, 0), owner);
            EXPECT_EQ(status, 0);
        }
        for (const int fd : {ready[0], ready[1], done[0], done[1]})
            close(fd);
        EXPECT_EQ(filesIn(folder), QStringList{"db.vdb"});
    }
}

// A program killed while saving cards, each its own commit: every card it saved is there when the
// file is next opened, and the file is whole. Three kills in a row, each at another point.
TEST_F(ConnectionTest, AProgramKilledWhileSavingCardsLosesNoSavedCard)
{
    const QString log = programDir() + "saved.txt";
    for (const int saved : {20, 150, 400}) {
        SCOPED_TRACE(saved);
        QFile::remove(log);
        const pid_t child = fork();
        if (child == 0) {
            TADOConnection db("ADOConnection1");
            db.ConnectionString = connectionText(dbPath());
            TADOQuery insert("ADOQuery2");
            insert.Connection = &db;
            insert.setSQL("insert into D_B (theDate, BName, BDes, theDel) values (?, ?, ?, ?)");
            const int fd = ::open(log.toUtf8().constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
            for (int i = 0;; ++i) {
                insert.Parameters = {"2024-05-07", QStringLiteral("名片%1").arg(i), QString(300, QChar(u'述')), "否"};
                if (!errorOf([&] { insert.ExecSQL(); }).isEmpty()) _exit(2);
                const QByteArray line = QByteArray::number(db.LastInsertID()) + '\n';
                if (::write(fd, line.constData(), size_t(line.size())) != line.size()) _exit(3);
            }
        }
        // Killed once it has saved that many cards, in the middle of saving the next ones.
        for (int waited = 0; waited < 3000; ++waited) {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly) && file.readAll().count('\n') >= saved) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << WEXITSTATUS(status);

        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n'); // the last one may be cut short
        ASSERT_GE(lines.size() - 1, saved);
        std::set<qint64> stored;
        for (const QString& id : open("SELECT ID FROM D_B").split('|'))
            stored.insert(id.toLongLong());
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            EXPECT_TRUE(stored.count(lines[i].toLongLong())) << lines[i].constData();
        EXPECT_EQ(open("PRAGMA integrity_check"), "ok");
        connection.Close();
        EXPECT_EQ(filesIn(programDir() + "Data/"), QStringList{"db.vdb"});
    }
}

// The engine's commonest failures reach the user as a Chinese sentence, then the engine's text.
TEST_F(ConnectionTest, CommonEngineFailuresReadAsChineseFollowedByTheEnginesText)
{
    execute("INSERT INTO D_Type (theName) VALUES ('a')");

    // Another program holds the file for writing longer than this connection waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &other), SQLITE_OK);
    sqlite3_key(other, "qzk408", 6);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(connection.handle(), 20); // instead of 5 s
    EXPECT_EQ(errorOf([&] { execute("INSERT INTO D_Type (theName) VALUES ('b')"); }),
              QStringLiteral("数据库文件正被其他程序使用，请稍后再试。（database is locked）"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // No room left: the file may not grow past its present size.
    const QString types = open("SELECT COUNT(*) FROM D_Type");
    execute("PRAGMA max_page_count = " + open("PRAGMA page_count"));
    EXPECT_EQ(errorOf([&] { execute("INSERT INTO D_Type (theName) VALUES (?)", {QString(100000, QChar(u'满'))}); }),
              QStringLiteral("磁盘已满，数据库无法写入。（database or disk is full）"));
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_Type"), types);
}

TEST(EngineMessages, EachCommonCodeHasItsSentence)
{
    const struct {
        int code;
        const char* text;
        const char* message;
    } kCases[] = {
        {SQLITE_BUSY, "database is locked", "数据库文件正被其他程序使用，请稍后再试。（database is locked）"},
        {SQLITE_LOCKED, "database table is locked",
         "数据库文件正被其他程序使用，请稍后再试。（database table is locked）"},
        {SQLITE_FULL, "database or disk is full", "磁盘已满，数据库无法写入。（database or disk is full）"},
        {SQLITE_NOTADB, "file is not a database", "密码错误或不是数据库文件。（file is not a database）"},
        {SQLITE_CORRUPT, "database disk image is malformed", "数据库文件已损坏。（database disk image is malformed）"},
        {SQLITE_READONLY, "attempt to write a readonly database",
         "数据库文件是只读的，无法保存修改。（attempt to write a readonly database）"},
        {SQLITE_CANTOPEN, "unable to open database file", "无法打开数据库文件。（unable to open database file）"},
        {SQLITE_IOERR, "disk I/O error", "读写数据库文件时出错。（disk I/O error）"},
        {SQLITE_IOERR_WRITE, "disk I/O error", "读写数据库文件时出错。（disk I/O error）"},
        {SQLITE_ERROR, "no such table: X", "数据库操作失败。（no such table: X）"},
        {SQLITE_CONSTRAINT, "NOT NULL constraint failed: D_B.BName",
         "数据库操作失败。（NOT NULL constraint failed: D_B.BName）"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(EDatabaseError::fromEngine(c.code, QString::fromUtf8(c.text)).message(), QString::fromUtf8(c.message))
            << c.code;
}
