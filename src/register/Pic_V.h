#pragma once
#include <QString>

#include "platform/ui/TForm.h"

class TImage;

// The photo viewer: one picture at its natural size from the top left, clipped.
class TfrmPic_V : public TForm {
    Q_OBJECT
public:
    explicit TfrmPic_V(QWidget* owner);

    QString myFileName; // full path of the picture, set by the opener
    TImage* Image1;

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

extern TfrmPic_V* frmPic_V;
