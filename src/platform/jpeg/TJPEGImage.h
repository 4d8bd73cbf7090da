#pragma once
#include <QImage>
#include <QString>
#include <stdexcept>

// JPEG through libjpeg. Failures (no such file, not a JPEG, a truncated file) throw EJPEG with
// the decoder's message; nothing ever aborts the process.
class EJPEG : public std::runtime_error {
public:
    explicit EJPEG(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class TJPEGImage {
public:
    void LoadFromFile(const QString& path); // decodes at full size; throws EJPEG
    void LoadFromData(const QByteArray& data, const QString& nameForMessages = QString());
    const QImage& image() const { return m_image; }
    bool ProgressiveEncoding() const { return m_progressive; } // the source had more than one scan
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }

    // Colour (3-component) JPEG at the given quality, baseline or progressive.
    static void SaveToFile(const QImage& image, const QString& path, int quality, bool progressive);
    static QByteArray encode(const QImage& image, int quality, bool progressive);

private:
    QImage m_image;
    bool m_progressive = false;
};
