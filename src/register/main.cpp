#include "register/main.h"

#include "core/Globals.h"

TfrmMain::TfrmMain(QWidget* owner) : TForm(owner) { create(); }

void TfrmMain::myRef() {}
void TfrmMain::BitBtn1Click() {}
void TfrmMain::Edit1Change() {}
void TfrmMain::Edit2Change() {}
void TfrmMain::Edit3Change() {}
void TfrmMain::DBLookupComboBox1Click() {}
void TfrmMain::DBLookupComboBox2Click() {}
void TfrmMain::DBLookupComboBox3Click() {}
void TfrmMain::DBGrid1DrawColumnCell(TGridCell&) {}
void TfrmMain::DBGrid1TitleClick(int) {}
void TfrmMain::SpeedButton1Click() {}
void TfrmMain::SpeedButton2Click() {}
void TfrmMain::SpeedButton3Click() {}
void TfrmMain::SpeedButton4Click() {}
void TfrmMain::SpeedButton5Click() {}
void TfrmMain::SpeedButton6Click() {}
void TfrmMain::SpeedButton8Click() {}
void TfrmMain::T1Click() {}
void TfrmMain::N7Click() {}
void TfrmMain::N8Click() {}
void TfrmMain::SpeedButton12Click() {}
void TfrmMain::Label4Click() {}
void TfrmMain::FormCreate() {}
bool TfrmMain::FormCloseQuery() { return true; }
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) { return TForm::eventFilter(watched, event); }
void TfrmMain::buildWindow() {}
