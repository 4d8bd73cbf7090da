#pragma once
#include <QImage>
#include <QString>

// The folder Photo beside the program: <ID>.jpg is a card's photo, <ID>.jpg_YS.jpg its thumbnail,
// no.jpg the placeholder shown wherever a file is missing.
namespace photostore {

QString folder();
QString photoPath(const QString& id);
QString thumbnailPath(const QString& id);
QString placeholderPath();

// Nearest-neighbour stretch onto width × height, aspect not kept: target pixel x takes source
// column floor((x + 0.5) * srcWidth / width), the source pixel under the target pixel's centre,
// and the same for rows.
QImage stretchNearest(const QImage& source, int width, int height);

// The thumbnail of the JPEG at path, written to path + "_YS.jpg" unless that file exists. No file
// at path: nothing is made. Decoding or writing failures throw.
void makeThumbnail(const QString& path, int width, int height);

// Copies source byte for byte over dest. The old dest is replaced only by a complete copy;
// returns false when the copy failed and dest is as it was.
bool copyReplacing(const QString& source, const QString& dest);

} // namespace photostore
