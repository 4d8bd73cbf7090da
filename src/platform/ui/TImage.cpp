#include "TImage.h"

#include <QMouseEvent>
#include <QPixmap>

TImage::TImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The box keeps the size it is given; a large picture is clipped, never grows the box.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setScaledContents(false);
}

void TImage::setPicture(const QImage& picture)
{
    m_picture = picture;
    setPixmap(QPixmap::fromImage(picture));
}

void TImage::setCenter(bool centre) { setAlignment(centre ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop)); }

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit OnClick();
}
