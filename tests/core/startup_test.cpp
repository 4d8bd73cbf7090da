#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <csignal>
#include <sqlcipher/sqlite3.h>

#include "core/Globals.h"
#include "app/Login.h"
#include "core/Settings.h"
#include "core/dm.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/seams.h"
#include "platform/ui/TDBLookupComboBox.h"
#include "platform/ui/TEdit.h"
#include "platform/ui/TWebBrowser.h"
#include "register/D_D.h"
#include "register/main.h"
#include "support/StartedApp.h"

namespace {

// A settings file as a user writes it with an editor.
void writeIni(const QString& folder, const QByteArray& text)
{
    QFile file(folder + "Vorlix.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

struct FirstDay {
    QDate today;
    const char* from;
    const char* to;
};

void PrintTo(const FirstDay& day, std::ostream* os)
{
    *os << day.today.toString(Qt::ISODate).toStdString();
}

class StartUp : public StartedApp, public ::testing::WithParamInterface<FirstDay> {};

} // namespace

TEST_P(StartUp, MainWindowIsReadyAndHiddenBehindTheLogin)
{
    setToday(GetParam().today);
    exec("INSERT INTO D_B (BName) VALUES ('张三')");
    startApp();

    EXPECT_TRUE(prompts.empty()) << promptTexts().join('\n').toStdString();
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_TRUE(frmLogin->isVisible());
    EXPECT_EQ(frmMain->Caption(), "沃岚名片管理软件");
    EXPECT_EQ(ui::applicationTitle(), "沃岚名片管理软件");

    EXPECT_EQ(frmMain->Edit1->Text(), GetParam().from);
    EXPECT_EQ(frmMain->Edit2->Text(), GetParam().to);
    EXPECT_FALSE(frmMain->CheckBox1->isChecked());
    EXPECT_TRUE(frmMain->myWhere.isEmpty());
    EXPECT_EQ(frmMain->Label1->text(), "名片数量：1");

    EXPECT_EQ(frmMain->DBLookupComboBox1->count(), 4);
    EXPECT_EQ(frmMain->DBLookupComboBox2->count(), 2);
    EXPECT_EQ(frmMain->DBLookupComboBox3->count(), 34);
    EXPECT_TRUE(frmMain->DBLookupComboBox1->Text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Dates, StartUp,
                         ::testing::Values(FirstDay{QDate(2024, 3, 31), "2024-02-29", "2024-03-31"},
                                           FirstDay{QDate(2023, 3, 31), "2023-02-28", "2023-03-31"},
                                           FirstDay{QDate(2024, 1, 15), "2023-12-15", "2024-01-15"},
                                           FirstDay{QDate(2024, 5, 7), "2024-04-07", "2024-05-07"}));

using StartUpDetails = StartedApp;

TEST_F(StartUpDetails, ConnectionTextNamesTheProgramFolderAndTheKey)
{
    startApp();
    const QString expected =
        "provider=Microsoft.Jet.OLEDB.4.0;user ID=Admin;Data Source=" + programDir() +
        "Data/db.vdb;Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:System database=\"\";"
        "Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=\"qzk408\";Jet OLEDB:Engine Type=5;"
        "Jet OLEDB:Database Locking Mode=1;Jet OLEDB:Global Partial Bulk Ops=2;"
        "Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database Password=\"\";"
        "Jet OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=False;"
        "Jet OLEDB:Don't Copy Locale on Compact=False;Jet OLEDB:Compact Without Replica Repair=False;"
        "Jet OLEDB:SFP=False";
    EXPECT_EQ(frmDM->ADOConnection1->ConnectionString, expected);
    EXPECT_FALSE(frmDM->ADOConnection1->LoginPrompt);
    EXPECT_EQ(frmLogin->WebBrowser1->LocationURL(), "http://www.vorlix.example/SoftIndex.html");
}

TEST_F(StartUpDetails, SettingsFileIsReadBeforeTheWindowsAreMade)
{
    writeIni(programDir(), "[General]\nmyHomeHost=home.test\n");
    startApp();
    EXPECT_TRUE(prompts.empty()) << promptTexts().join('\n').toStdString();
    EXPECT_EQ(frmLogin->WebBrowser1->LocationURL(), "http://home.test/SoftIndex.html");
    EXPECT_EQ(frmMain->Label4->text(), "软件开发：沃岚软件   http://home.test ");
}

// A settings file that is refused says so in the error box; the program starts on the defaults.
TEST_F(StartUpDetails, ARefusedSettingsFileIsReportedAndTheDefaultsServe)
{
    writeIni(programDir(), "[General]\nmyHomeHost=home.test\nmyDBPass=\xC3\xDC\xC2\xEB\n");
    startApp();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, ui::Prompt::Error);
    EXPECT_EQ(prompts[0].text, "设置文件“" + programDir() + "Vorlix.ini”不是UTF-8编码的文本，其中的设置都未采用。");
    EXPECT_TRUE(frmLogin->isVisible());
    EXPECT_EQ(frmLogin->WebBrowser1->LocationURL(), "http://www.vorlix.example/SoftIndex.html");
    EXPECT_EQ(frmMain->DBLookupComboBox1->count(), 4); // the default key opened the database
}

// A program folder or a database key holding ';' or '"' must still reach the engine whole.
TEST_F(StartUpDetails, FolderAndKeyWithSeparatorsOpenTheDatabase)
{
    const QString folder = programDir() + "a;b\"c/";
    ASSERT_TRUE(QDir().mkpath(folder + "Data"));
    ASSERT_TRUE(QFile::copy(dbPath(), folder + "Data/db.vdb"));
    const QByteArray oldKey = settings().myDBPass.toUtf8();
    const QByteArray newKey = " k;\"e,y ";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "Data/db.vdb").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_key(db, oldKey.constData(), oldKey.size());
    ASSERT_EQ(sqlite3_rekey(db, newKey.constData(), newKey.size()), SQLITE_OK);
    sqlite3_close(db);
    writeIni(folder, "[General]\nmyDBPass=" + newKey + "\n");
    seams::setProgramDir(folder);

    startApp();
    EXPECT_TRUE(prompts.empty()) << promptTexts().join('\n').toStdString();
    EXPECT_EQ(frmMain->DBLookupComboBox1->count(), 4);
    EXPECT_EQ(frmDM->ADOConnection1->ConnectionString.section(';', 2, 2), "Data Source=\"" + programDir() + "a");
}

// A database that cannot be opened: one error box at start, the login window all the same, and
// every login attempt fails the same way.
class UnopenableDatabase : public StartedApp {
protected:
    void expectOneErrorThenFailingLogins()
    {
        startApp();
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].kind, ui::Prompt::Error);
        EXPECT_TRUE(frmLogin->isVisible());
        EXPECT_TRUE(frmMain->CheckBox1->isChecked()); // the steps after the failure are skipped
        EXPECT_EQ(frmMain->DBLookupComboBox1->count(), 0);

        logIn("123456");
        logIn("123456");
        ASSERT_EQ(prompts.size(), 3u);
        EXPECT_EQ(prompts[1].kind, ui::Prompt::Error);
        EXPECT_EQ(prompts[2].kind, ui::Prompt::Error);
        EXPECT_FALSE(frmMain->isVisible());
        EXPECT_TRUE(myPass.isEmpty());
    }
};

TEST_F(UnopenableDatabase, MissingFile)
{
    QFile::remove(dbPath());
    expectOneErrorThenFailingLogins();
    EXPECT_FALSE(QFile::exists(dbPath())); // never created
}

TEST_F(UnopenableDatabase, WrongKey)
{
    writeIni(programDir(), "[General]\nmyDBPass=not-the-key\n");
    expectOneErrorThenFailingLogins();
}

TEST_F(StartUpDetails, ClosingTheLoginWindowEndsTheProgram)
{
    startApp();
    for (const char* way : {"button", "close box"}) {
        SCOPED_TRACE(way);
        const int code = runProgramLoop([&] {
            if (QString(way) == "button")
                QTest::mouseClick(frmLogin->BitBtn2, Qt::LeftButton);
            else
                frmLogin->close();
        });
        EXPECT_EQ(code, 0); // the program's own loop ends
        EXPECT_FALSE(frmLogin->isVisible());
        frmLogin->Show();
    }
}

// Every value reads back exactly as written: to the end of its line, blanks, commas, semicolons,
// quotes and "=" included.
TEST(SettingsFile, ValuesReadAsWritten)
{
    const char* kValues[] = {
        "ab,cd",     "a;b",      "a=b=c",    "\"quoted\"",        "'single'", " leading",
        "trailing ", "  both  ", "名片管理", "钥,匙; \"密\"=码 ", "a\\b",     "#not a comment",
        "",
    };
    for (const char* v : kValues) {
        SCOPED_TRACE(v);
        const QByteArray value(v);
        const Settings s = parseSettings("[General]\nmyDBPass=" + value + "\nmyHomeHost=" + value + "\r\n");
        EXPECT_EQ(s.myDBPass, QString::fromUtf8(value));
        EXPECT_EQ(s.myHomeHost, QString::fromUtf8(value)); // a line ended the Windows way
        EXPECT_EQ(s.myGatewayHost, Settings().myGatewayHost);
    }

    const Settings s = parseSettings("\xEF\xBB\xBFmyGatewayHost=before.section\n; a comment\n[Other]\n"
                                     "myDBPass=not-general\n[General]\n# another\n  mySignSuffix=_abcdef\n"
                                     "myHomeHost\nmyDBPass=first\nmyDBPass=last\n");
    EXPECT_EQ(s.myGatewayHost, "before.section");
    EXPECT_EQ(s.mySignSuffix, "_abcdef");
    EXPECT_EQ(s.myHomeHost, Settings().myHomeHost); // a line without "=" sets nothing
    EXPECT_EQ(s.myDBPass, "last");
    EXPECT_EQ(readSettings("/nonexistent/Vorlix.ini").myDBPass, "qzk408");
}

// A text that cannot be read as written is refused whole: a key cut short or misread would only
// fail later as a wrong database password. A file of exactly 64 KB is still read.
TEST(SettingsFile, ATextThatCannotBeReadAsWrittenIsRefusedWhole)
{
    const QByteArray host = "myHomeHost=home.test\n";
    const QByteArray utf16("\xFF\xFEm\0y\0D\0B\0P\0a\0s\0s\0=\0k\0\n\0", 24);
    const struct {
        const char* what;
        QByteArray text;
        const char* why;
    } kCases[] = {
        {"a key in GBK, as a Chinese editor saves it", host + "myDBPass=\xC3\xDC\xC2\xEB\n", "不是UTF-8编码的文本"},
        {"UTF-16, as an editor saves Unicode", utf16, "不是UTF-8编码的文本"},
        {"over 64 KB", host + QByteArray(64 * 1024 - host.size(), '#') + "\nmyDBPass=k\n", "超过64 KB"},
        {"64 KB", host + QByteArray(64 * 1024 - host.size(), '#'), ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        QString why = "not set";
        const Settings s = parseSettings(c.text, &why);
        EXPECT_EQ(why, QString::fromUtf8(c.why));
        EXPECT_EQ(s.myHomeHost, *c.why ? Settings().myHomeHost : "home.test");
        EXPECT_EQ(s.myDBPass, Settings().myDBPass);
    }

    QTemporaryDir dir;
    writeIni(dir.path() + "/", "myDBPass=\xC3\xDC\xC2\xEB\n");
    QString refusal;
    EXPECT_EQ(readSettings(dir.path() + "/Vorlix.ini", &refusal).myDBPass, Settings().myDBPass);
    EXPECT_EQ(refusal, "设置文件“" + dir.path() + "/Vorlix.ini”不是UTF-8编码的文本，其中的设置都未采用。");
}

// The settings file the build writes reads back as the defaults.
TEST(SettingsFile, TheDefaultFileHoldsTheDefaults)
{
    const Settings read = readSettings(QFileInfo(__FILE__).absolutePath() + "/../../data/Vorlix.ini");
    const Settings defaults;
    EXPECT_EQ(read.myDBPass, defaults.myDBPass);
    EXPECT_EQ(read.myHomeHost, defaults.myHomeHost);
    EXPECT_EQ(read.myGatewayHost, defaults.myGatewayHost);
    EXPECT_EQ(read.mySignSuffix, defaults.mySignSuffix);
}

using ProgramEnd = StartedApp;

// A card saved through the editor, the program ended through its exit question: the database file
// copied alone holds the card, and nothing is left beside it.
TEST_F(ProgramEnd, TheDatabaseFileAloneHoldsTheCardSavedBeforeTheExit)
{
    startApp();
    logIn();
    onNextModal([](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmD_D&>(dialog);
        typeText(editor.EditB1, QStringLiteral("张三"));
        QTest::mouseClick(editor.BitBtn1, Qt::LeftButton);
    });
    QTest::mouseClick(frmMain->SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(promptTexts(), QStringList{"恭喜！恭喜！名片 新增 保存成功！"});

    answers = {ui::IDYES};
    EXPECT_EQ(runProgramLoop([] { frmMain->close(); }), 0);
    EXPECT_EQ(filesIn(programDir() + "Data"), QStringList{"db.vdb"});

    const QString copy = programDir() + "Backup/";
    QDir().mkpath(copy + "Data");
    ASSERT_TRUE(QFile::copy(dbPath(), copy + "Data/db.vdb"));
    TADOConnection backup("Backup");
    backup.ConnectionString = "Data Source=" + copy + "Data/db.vdb;Jet OLEDB:Database Password=\"qzk408\"";
    TADOQuery q("Backup");
    q.Connection = &backup;
    q.setSQL("SELECT BName FROM D_B");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("张三"));
}

// Asked to end from outside (logging out, kill, Ctrl-C in the terminal that started it), the
// program leaves its loop as after the exit question, and the database file alone holds everything.
TEST_F(ProgramEnd, AnEndAskedFromOutsideClosesTheDatabaseToo)
{
    startApp();
    logIn();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        frmMain->myRef(); // the connection open again, as in a running program
        ASSERT_TRUE(frmDM->ADOConnection1->Connected());
        EXPECT_EQ(runProgramLoop([signal] { raise(signal); }), 0);
        EXPECT_FALSE(frmDM->ADOConnection1->Connected());
        EXPECT_TRUE(prompts.empty()) << promptTexts().join('\n').toStdString(); // no exit question
        EXPECT_EQ(filesIn(programDir() + "Data"), QStringList{"db.vdb"});
    }
}

TEST_F(ProgramEnd, ClosingTheLoginWindowLeavesNothingBesideTheDatabase)
{
    startApp();
    EXPECT_TRUE(frmDM->ADOConnection1->Connected());
    EXPECT_EQ(runProgramLoop([] { frmLogin->close(); }), 0);
    EXPECT_FALSE(frmDM->ADOConnection1->Connected());
    EXPECT_EQ(filesIn(programDir() + "Data"), QStringList{"db.vdb"});
}

// A database file marked read-only: the program starts, logs in and lists the cards; a change is
// refused with a clear message; no side file is left, so the next start, on a writable file, writes.
TEST_F(ProgramEnd, AReadOnlyDatabaseIsReadAndBlocksNoLaterStart)
{
    {
        // Through a connection of its own that is closed again, so that nothing else holds the file.
        TADOConnection setup("Setup");
        setup.ConnectionString = dbConnectionText();
        TADOQuery insert("Setup");
        insert.Connection = &setup;
        insert.setSQL("INSERT INTO D_B (BName) VALUES ('张三')");
        insert.ExecSQL();
    }
    QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    startApp();
    logIn();
    EXPECT_TRUE(prompts.empty()) << promptTexts().join('\n').toStdString();
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_EQ(frmMain->Label1->text(), "名片数量：1");

    answers = {ui::IDYES};
    QTest::mouseClick(frmMain->SpeedButton3, Qt::LeftButton); // delete the selected card
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].kind, ui::Prompt::Error);
    EXPECT_EQ(prompts[1].text,
              QStringLiteral("数据库文件是只读的，无法保存修改。（attempt to write a readonly database）"));
    EXPECT_EQ(filesIn(programDir() + "Data"), QStringList{"db.vdb"});
    answers = {ui::IDYES};
    EXPECT_EQ(runProgramLoop([] { frmMain->close(); }), 0);
    EXPECT_EQ(filesIn(programDir() + "Data"), QStringList{"db.vdb"});

    QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner);
    clearPrompts();
    answers = {ui::IDYES};
    QTest::mouseClick(frmMain->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(prompts.size(), 1u) << promptTexts().join('\n').toStdString();
    EXPECT_EQ(frmMain->Label1->text(), "名片数量：0");
}
