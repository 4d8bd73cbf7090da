#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "EngineTest.h"

namespace {

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(ConnectionText, OnlyTheFileAndThePasswordBind) {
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

TEST_F(ConnectionTest, OpensOnTheFirstStatementAndStaysOpen) {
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

TEST_F(ConnectionTest, AFileThatCannotBeOpenedFailsNamingItCreatesNothingAndIsTriedAgain) {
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
        {"wrong password", [&] { QFile::copy(dbPath(), path); }, "wrong", QStringLiteral("密码错误或不是数据库文件。")},
        {"no database",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'x'));
         },
         "qzk408", QStringLiteral("密码错误或不是数据库文件。")},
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

TEST_F(ConnectionTest, TwoConnectionsShareOneFile) {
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
