#include "support/StartedApp.h"

#include <QPushButton>
#include <QTest>

#include "core/Globals.h"
#include "core/Login.h"
#include "core/Startup.h"
#include "core/dm.h"
#include "platform/ui/TEdit.h"
#include "register/main.h"

void StartedApp::TearDown()
{
    delete frmLogin;
    delete frmMain; // frees every window it owns
    delete frmDM;
    frmLogin = nullptr;
    frmMain = nullptr;
    frmDM = nullptr;
    myPass.clear();
    VorlixTest::TearDown();
}

void StartedApp::startApp() { startVorlix(); }

void StartedApp::logIn(const QString& typed)
{
    frmLogin->Edit1->clear();
    QTest::keyClicks(frmLogin->Edit1, typed);
    QTest::mouseClick(frmLogin->BitBtn1, Qt::LeftButton);
    processEvents();
}

int StartedApp::addCard(const QString& name, const QString& type, const QString& sex, const QString& area,
                        const QString& date, const QString& del)
{
    exec("INSERT INTO D_B (theDate, theType, BName, BSex, DArea, theDel) VALUES (?, ?, ?, ?, ?, ?)",
         {date, type, name, sex, area, del});
    return scalar("SELECT MAX(ID) FROM D_B").toInt();
}
