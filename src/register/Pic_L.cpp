#include "register/Pic_L.h"

TfrmPic_L* frmPic_L = nullptr;

TfrmPic_L::TfrmPic_L(QWidget* owner) : TForm(owner) { create(); }
void TfrmPic_L::myImage(const QString&, const QString&, const QString&, const QString&) {}
void TfrmPic_L::myClick(QObject*) {}
void TfrmPic_L::FormShow() {}
const QImage& TfrmPic_L::placeholder() { return m_placeholder; }
