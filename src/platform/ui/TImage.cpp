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

void TImage::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_picture.isNull()) return;
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setClipRect(area);
    QPoint origin = area.topLeft();
    if (m_centre) origin += QPoint((area.width() - m_picture.width()) / 2, (area.height() - m_picture.height()) / 2);
    painter.drawImage(origin, m_picture);
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit OnClick();
}
