#include "app/Startup.h"

#include <QApplication>

#include "core/Globals.h"
#include "app/Login.h"
#include "core/Password.h"
#include "core/Settings.h"
#include "core/dm.h"
#include "platform/seams.h"
#include "platform/ui/Messages.h"
#include "register/main.h"

void startVorlix()
{
    // The settings come first: the connection text and the banner address are built from them.
    const QString refusal = loadSettings(seams::programDir());
    ui::setApplicationTitle(QStringLiteral("沃岚名片管理软件"));
    if (!refusal.isEmpty()) ui::ShowError(refusal); // the defaults serve, the program goes on
    password::initialise();
    // The program ends only when the login window closes or the exit question is answered Yes.
    QApplication::setQuitOnLastWindowClosed(false);
    frmDM = new TfrmDM;
    // Every normal end (the exit question, the login window closed) leaves the message loop here:
    // the connection is closed cleanly, so the database file alone holds every change.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, frmDM, [] { frmDM->ADOConnection1->Close(); });
    // Its creation configures the connection and reads the database before anybody logs in.
    frmMain = new TfrmMain;
    frmLogin = new TfrmLogin;
    frmLogin->Show();
}
