#include "app/Startup.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Globals.h"
#include "app/Login.h"
#include "core/Password.h"
#include "core/Settings.h"
#include "core/dm.h"
#include "platform/seams.h"
#include "platform/ui/Messages.h"
#include "register/main.h"

namespace {

int g_endRequests[2] = {-1, -1}; // written by the signal handler, read by the message loop

void requestEnd(int)
{
    const char byte = 1;
    (void)!::write(g_endRequests[1], &byte, 1);
}

// An end asked from outside (logging out, kill, Ctrl-C in the terminal that started the program)
// leaves the message loop as the exit question does, without asking, so that the database is
// closed on that road too. The handler only writes a byte; the loop does the rest.
void endOnRequestFromOutside()
{
    static bool installed = false;
    if (installed || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_endRequests) != 0) return;
    installed = true;
    auto* notifier = new QSocketNotifier(g_endRequests[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        (void)!::read(g_endRequests[0], &byte, 1);
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = requestEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

} // namespace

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
    // Every end but a crash (the exit question, the login window closed, an end asked from outside)
    // leaves the message loop here: the connection is closed cleanly, so the database file alone
    // holds every change.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, frmDM, [] { frmDM->ADOConnection1->Close(); });
    endOnRequestFromOutside();
    // Its creation configures the connection and reads the database before anybody logs in.
    frmMain = new TfrmMain;
    frmLogin = new TfrmLogin;
    frmLogin->Show();
}
