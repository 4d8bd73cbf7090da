#pragma once
#include "platform/ui/TForm.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TADOQuery;
class TEdit;

// The password change, opened from the main window.
class TfrmCPass : public TForm {
    Q_OBJECT
public:
    explicit TfrmCPass(QWidget* owner);

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    TEdit* Edit1; // the old password
    TEdit* Edit2; // the new password
    TEdit* Edit3; // the new password again
    QPushButton* BitBtn1; // 确认
    QPushButton* BitBtn2; // 退出
    TADOQuery* ADOQ_UserC;

    void BitBtn1Click();
};

extern TfrmCPass* frmCPass;
