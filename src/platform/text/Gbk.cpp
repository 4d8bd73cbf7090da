#include "Gbk.h"

#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>
#include <string>

namespace gbk {
namespace {

constexpr const char* kUtf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

iconv_t openConverter(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw std::runtime_error(std::string("无法转换文字编码。（No converter from ") + from + " to " + to + "）");
    return cd;
}

// iconv descriptors are not thread-safe but cheap to keep, so each thread opens its own pair
// once instead of once per call.
struct Converters {
    iconv_t toGbk;
    iconv_t fromGbk;
    Converters() : toGbk(openConverter("GBK", kUtf16))
    {
        try {
            fromGbk = openConverter(kUtf16, "GBK");
        } catch (...) {
            iconv_close(toGbk);
            throw;
        }
    }
    ~Converters()
    {
        iconv_close(toGbk);
        iconv_close(fromGbk);
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
};

Converters& converters()
{
    thread_local Converters c;
    return c;
}

bool isAscii(const QChar* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (p[i].unicode() >= 0x80) return false;
    return true;
}

bool isAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Units of the character starting at p: two for a surrogate pair, else one.
qsizetype unitsAt(const QChar* p, qsizetype left)
{
    return left >= 2 && p[0].isHighSurrogate() && p[1].isLowSurrogate() ? 2 : 1;
}

// Converts n UTF-16 units into out, which has room for 2 bytes per unit (GBK never needs more
// for a character of one unit; a pair GBK lacks becomes one "?"). Returns the bytes written.
qsizetype toGbk(const QChar* p, qsizetype n, char* out)
{
    iconv_t cd = converters().toGbk;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    auto* in = reinterpret_cast<char*>(const_cast<QChar*>(p));
    size_t inLeft = size_t(n) * sizeof(QChar);
    char* o = out;
    size_t outLeft = size_t(n) * 2;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break; // E2BIG cannot happen with 2 bytes per unit
        const auto* at = reinterpret_cast<const QChar*>(in);
        const size_t skip = size_t(unitsAt(at, qsizetype(inLeft / sizeof(QChar)))) * sizeof(QChar);
        *o++ = '?';
        outLeft -= 1;
        in += skip;
        inLeft -= skip;
    }
    return o - out;
}

int charBytes(const QChar* p, qsizetype units)
{
    if (units == 1 && p->unicode() < 0x80) return 1;
    char buffer[4];
    return int(toGbk(p, units, buffer));
}

} // namespace

QByteArray encode(const QString& text)
{
    if (isAscii(text.constData(), text.size())) return text.toLatin1();
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    out.truncate(toGbk(text.constData(), text.size(), out.data()));
    return out;
}

// Bytes GBK cannot read become U+FFFD, one per byte, and reading goes on with the next byte.
QString decode(const QByteArray& bytes)
{
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    iconv_t cd = converters().fromGbk;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Every GBK character, one byte or two, is one UTF-16 unit.
    QString out(bytes.size(), Qt::Uninitialized);
    auto* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    auto* o = reinterpret_cast<char*>(out.data());
    size_t outLeft = size_t(out.size()) * sizeof(QChar);
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;
        const char16_t replacement = QChar::ReplacementCharacter;
        memcpy(o, &replacement, sizeof replacement);
        o += sizeof replacement;
        outLeft -= sizeof replacement;
        ++in;
        --inLeft;
    }
    out.truncate(qsizetype((o - reinterpret_cast<char*>(out.data())) / sizeof(QChar)));
    return out;
}

int byteLength(const QString& text)
{
    if (isAscii(text.constData(), text.size())) return int(text.size());
    return int(encode(text).size());
}

QString cut(const QString& text, int maxBytes)
{
    if (maxBytes <= 0) return QString();
    if (isAscii(text.constData(), text.size())) return text.left(maxBytes);
    if (byteLength(text) <= maxBytes) return text;
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    int bytes = 0;
    while (i < n) {
        const qsizetype units = unitsAt(p + i, n - i);
        const int b = charBytes(p + i, units);
        if (bytes + b > maxBytes) break;
        bytes += b;
        i += units;
    }
    return text.left(i);
}

} // namespace gbk
