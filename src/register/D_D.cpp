#include "register/D_D.h"

TfrmD_D* frmD_D = nullptr;

const CardInput TfrmD_D::kInputs[24] = {};

TfrmD_D::TfrmD_D(QWidget* owner) : TForm(owner) { create(); }
void TfrmD_D::myNew() {}
void TfrmD_D::myLoad() {}
void TfrmD_D::myImage_YS(const QString&, int, int) {}
void TfrmD_D::BitBtn1Click() {}
void TfrmD_D::Button1Click() {}
void TfrmD_D::Image1Click() {}
void TfrmD_D::FormCreate() {}
void TfrmD_D::FormShow() {}
void TfrmD_D::buildWindow() {}
void TfrmD_D::myStorePhoto() {}
void TfrmD_D::showPicture(const QString&) {}
