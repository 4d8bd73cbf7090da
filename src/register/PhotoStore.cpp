#include "register/PhotoStore.h"

#include <QFile>
#include <QSaveFile>
#include <vector>

#include "platform/jpeg/TJPEGImage.h"
#include "platform/seams.h"

namespace photostore {

QString folder() { return seams::programDir() + "Photo/"; }
QString photoPath(const QString& id) { return folder() + id + ".jpg"; }
QString thumbnailPath(const QString& id) { return photoPath(id) + "_YS.jpg"; }
QString placeholderPath() { return folder() + "no.jpg"; }

QImage stretchNearest(const QImage& source, int width, int height)
{
    QImage out(width, height, QImage::Format_RGB32);
    if (source.isNull() || out.isNull()) return out;
    const qint64 sw = source.width();
    const qint64 sh = source.height();
    std::vector<int> columns(width);
    for (int x = 0; x < width; ++x) columns[x] = int(((2 * x + 1) * sw) / (2 * qint64(width)));
    // Only width × height source pixels are read, so a large photo costs no conversion.
    for (int y = 0; y < height; ++y) {
        const int sy = int(((2 * y + 1) * sh) / (2 * qint64(height)));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = source.pixel(columns[x], sy) | 0xff000000u;
    }
    return out;
}

void makeThumbnail(const QString& path, int width, int height)
{
    if (!QFile::exists(path)) return;
    TJPEGImage photo;
    photo.LoadFromFile(path);
    const QImage thumbnail = stretchNearest(photo.image(), width, height);
    const QString temp = path + "_temp.jpg";
    TJPEGImage::SaveToFile(thumbnail, temp, 100, photo.ProgressiveEncoding());
    // Never over an existing thumbnail: whoever wants a new one deletes the old first.
    QFile::copy(temp, path + "_YS.jpg");
    QFile::remove(temp);
}

bool copyReplacing(const QString& source, const QString& dest)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    // Written beside dest and renamed over it, so a failed copy leaves the old photo whole.
    QSaveFile out(dest);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return false;
    for (;;) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty()) {
            if (in.error() == QFileDevice::NoError) break;
            out.cancelWriting();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

} // namespace photostore
