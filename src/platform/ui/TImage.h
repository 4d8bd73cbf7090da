#pragma once
#include <QImage>
#include <QLabel>

// An image box: shows a picture unscaled, from the top left corner or centred, clipped to the
// box, and reports a click on it.
class TImage : public QLabel {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    void setCenter(bool centre);

signals:
    void OnClick();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
};
