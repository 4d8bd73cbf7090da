#pragma once
#include <QFrame>
#include <QImage>

// An image box: shows a picture unscaled, from the top left corner or centred, clipped to the
// box, and reports a click on it. It paints the picture it holds and keeps no copy, so many boxes
// showing one shared picture (the placeholder of a long photo list) cost nothing each.
class TImage : public QFrame {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    void setCenter(bool centre);
    bool Center() const { return m_centre; }

    // The part of picture that this box shows at its present size and centring, painted by the
    // box in the same place as the whole picture would be. A box that keeps its size then holds
    // no more pixels than it shows, however large the photo.
    QImage visiblePart(const QImage& picture) const;

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint origin(const QImage& picture) const; // where the picture's top left corner is painted
    QImage m_picture;
    bool m_centre = false;
};
