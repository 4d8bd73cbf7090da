/*
 * Runs the database-making tool as a separate process and then examines what it left on disk. The
 * files it makes are opened through the fixture's connection, and in one test also by the
 * sqlcipher shell, so the format is checked by a second reader. Refusals are judged by a nonzero
 * exit code together with the folder's contents, as a failed run must leave neither a new file nor
 * a changed one.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "EngineTest.h"

namespace {

// The tool sits beside the test programs in the build tree.
QString mkdb()
{
    return QFileInfo(QStringLiteral(VORLIX_TEST_DB)).absolutePath() + QStringLiteral("/../tools/vorlix-mkdb");
}

// Returns the exit code, or -1 when the program crashed. With output given, it receives standard
// output and error together, so messages can be searched in one text.
int run(const QString& program, const QStringList& args, const QByteArray& input = {}, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    process.write(input);
    // Signals end of input; a program that reads its script to the end would otherwise keep
    // waiting until the timeout.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    if (output) *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

class MkdbTest : public EngineTest {};

TEST_F(MkdbTest, WritesAnEncryptedDatabaseThatTheShellReadsOnlyWithTheKey)
{
    const QString path = programDir() + "New/db.vdb";
    QDir().mkpath(programDir() + "New");
    ASSERT_EQ(run(mkdb(), {path}), 0);
    // The exact listing also proves that no journal or temporary file stays beside the database.
    EXPECT_EQ(QDir(programDir() + "New").entryList(QDir::Files), QStringList{"db.vdb"});

    connection.ConnectionString = connectionText(path);
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_XS"), "25");
    // Releases the file before another process opens it.
    connection.Close();

    const QString shell = QStandardPaths::findExecutable("sqlcipher");
    if (shell.isEmpty()) GTEST_SKIP() << "no sqlcipher shell";
    QByteArray out;
    EXPECT_EQ(run(shell, {path}, "PRAGMA key='qzk408';\nSELECT COUNT(*) FROM D_XS;\n", &out), 0);
    EXPECT_EQ(out.trimmed(), "25");
    // One input gives no key and one a wrong key; both must fail with the same message and show no
    // count.
    for (const QByteArray& input : {QByteArray("SELECT COUNT(*) FROM D_XS;\n"),
                                    QByteArray("PRAGMA key='wrong';\nSELECT COUNT(*) FROM D_XS;\n")}) {
        run(shell, {path}, input, &out);
        EXPECT_TRUE(out.contains("file is encrypted or is not a database")) << out.constData();
        EXPECT_FALSE(out.contains("25"));
    }
}

// The tool takes the key from the settings file exactly as the program reads it, and leaves the
// file in rollback mode, as the program does.
TEST_F(MkdbTest, KeyFromTheSettingsAsWrittenAndTheFileAtRestInRollbackMode)
{
    // Blanks at both ends, separators, quotes and a non-ASCII character: a settings reader that
    // trims or splits the value would yield another key, and the file would not open below.
    const QString key = QStringLiteral(" k,e;y=\"钥\" ");
    QDir().mkpath(programDir() + "New");
    QFile ini(programDir() + "New/settings.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\nmyDBPass=" + key.toUtf8() + "\n");
    ini.close();
    const QString path = programDir() + "New/db.vdb";
    ASSERT_EQ(run(mkdb(), {path, ini.fileName()}), 0);

    // With write permission gone, opening and reading must work without changing the file.
    QFile::setPermissions(path, QFile::ReadOwner);
    // Quotes inside the quoted password are doubled, so "钥" is written as ""钥"".
    connection.ConnectionString =
        "Data Source=" + path + ";Jet OLEDB:Database Password=\"" + QString(key).replace("\"", "\"\"") + "\"";
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_XS"), "25");
    EXPECT_EQ(open("PRAGMA journal_mode"), "delete");
}

TEST_F(MkdbTest, NeverOverwritesAndLeavesNothingWhenItCannotWrite)
{
    execute("INSERT INTO D_Type (theName) VALUES ('已有的库')");
    connection.Close(); // the last connection writes everything into the file
    const auto bytes = [&] {
        QFile file(dbPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray held = bytes();
    EXPECT_NE(run(mkdb(), {dbPath()}), 0);
    EXPECT_EQ(bytes(), held);
    // Reopening the file shows that the key still fits and the row survived.
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_Type WHERE theName = '已有的库'"), "1");

    EXPECT_NE(run(mkdb(), {programDir() + "Nowhere/db.vdb"}), 0);
    EXPECT_FALSE(QFileInfo::exists(programDir() + "Nowhere"));

    // A settings file the program would refuse gives no file under the default key.
    QDir().mkpath(programDir() + "New");
    QFile ini(programDir() + "New/settings.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // These bytes are not valid UTF-8: \xC3 needs a continuation byte after it, and \xDC is none.
    ini.write("myDBPass=\xC3\xDC\xC2\xEB\n");
    ini.close();
    QByteArray out;
    EXPECT_NE(run(mkdb(), {programDir() + "New/db.vdb", ini.fileName()}, {}, &out), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(out).contains("不是UTF-8编码的文本")) << out.constData();
    EXPECT_EQ(QDir(programDir() + "New").entryList(QDir::Files), QStringList{"settings.ini"});
}

} // namespace
