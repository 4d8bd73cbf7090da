#pragma once
#include <QString>

class TfrmDM;
class TfrmMain;
class TfrmLogin;

// The three windows made at start-up, and the process-wide values kept beside the main window.
extern TfrmDM* frmDM;
extern TfrmMain* frmMain;
extern TfrmLogin* frmLogin;

extern QString myPass;     // the password accepted at login, replaced by the password change
extern QString mySMSUser;  // the SMS account name, loaded when the main window is first shown
extern QString mySMSPass;  // the SMS account password; it only enters request signatures
