#include "register/Pic_V.h"

#include <QFile>
#include <QHideEvent>

#include "platform/jpeg/TJPEGImage.h"
#include "platform/ui/TImage.h"
#include "register/PhotoStore.h"

TfrmPic_V* frmPic_V = nullptr;

TfrmPic_V::TfrmPic_V(QWidget* owner) : TForm(owner)
{
    setOuterSize(500, 500);
    // Unlike the other windows the viewer's border can be dragged to show more or less of the photo.
    setMinimumSize(1, 1);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Image1 = new TImage(this);
    Image1->setGeometry(rect());
    create();
}

void TfrmPic_V::FormShow()
{
    if (!QFile::exists(myFileName)) myFileName = photostore::placeholderPath();
    TJPEGImage jpeg;
    jpeg.LoadFromFile(myFileName);
    Image1->setPicture(jpeg.image());
}

// Image1 fills the client area whatever size the window is given.
void TfrmPic_V::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    Image1->setGeometry(rect());
}

// A closed viewer is never shown again, yet it stays until its owner goes, and its photo may be
// hundreds of megabytes.
void TfrmPic_V::hideEvent(QHideEvent* event)
{
    TForm::hideEvent(event);
    if (!event->spontaneous()) Image1->setPicture(QImage());
}
