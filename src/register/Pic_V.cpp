#include "register/Pic_V.h"

TfrmPic_V* frmPic_V = nullptr;

TfrmPic_V::TfrmPic_V(QWidget* owner) : TForm(owner) { create(); }
void TfrmPic_V::FormShow() {}
void TfrmPic_V::resizeEvent(QResizeEvent* event) { TForm::resizeEvent(event); }
