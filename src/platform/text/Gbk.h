#pragma once
#include <QByteArray>
#include <QString>

// The local Chinese code page (GBK, CP936): lengths and cuts count its bytes, one per ASCII
// character and two per Chinese character.
namespace gbk {

QByteArray encode(const QString& text);   // characters GBK lacks become "?"
QString decode(const QByteArray& bytes);
int byteLength(const QString& text);
// The longest beginning of text that fits maxBytes without splitting a double-byte character.
QString cut(const QString& text, int maxBytes);

} // namespace gbk
