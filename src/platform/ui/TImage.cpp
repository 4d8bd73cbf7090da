#include "TImage.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QFrame(parent)
{
    // The box keeps the size it is given; a large picture is clipped, never grows the box.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void TImage::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void TImage::setCenter(bool centre)
{
    m_centre = centre;
    update();
}

QPoint TImage::origin(const QImage& picture) const
{
    const QRect area = contentsRect();
    QPoint origin = area.topLeft();
    if (m_centre) origin += QPoint((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2);
    return origin;
}

// A part as wide as the box, or narrower than it and kept whole, is centred where it was shown.
QImage TImage::visiblePart(const QImage& picture) const
{
    const QPoint at = origin(picture);
    const QRect shown = QRect(at, picture.size()).intersected(contentsRect()).translated(-at);
    if (shown == picture.rect()) return picture;
    return picture.copy(shown);
}

void TImage::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_picture.isNull()) return;
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.drawImage(origin(m_picture), m_picture);
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit OnClick();
}
