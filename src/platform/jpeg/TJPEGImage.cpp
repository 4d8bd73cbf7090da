#include "TJPEGImage.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>

// libjpeg reports failures through error_exit, which must not return; it long-jumps back to the
// caller of libjpeg instead. The functions holding a setjmp keep no C++ object with a destructor
// alive across a libjpeg call, so the jump skips no destructor, and no exception ever crosses
// libjpeg's frames: the message is carried out and thrown afterwards.
namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// libjpeg only warns when the data ends early and fills the rest of the picture with grey; a
// truncated photo is refused instead. Other warnings (extra bytes between markers and the like)
// are common in camera files and do no harm.
void emitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) errorExit(cinfo);
        ++cinfo->err->num_warnings;
    }
}

void installErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.message[0] = '\0';
}

// RGB32 holds 0xffRRGGBB words, so the byte order in memory depends on the host.
constexpr J_COLOR_SPACE kRgb32Space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;

struct Decoded {
    QImage image;
    bool progressive = false;
};

void cmykToRgb32(uchar* row, JDIMENSION width, bool inverted) {
    auto* out = reinterpret_cast<QRgb*>(row);
    for (JDIMENSION x = 0; x < width; ++x) {
        int c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // In place: pixel x is read completely before its four bytes are overwritten.
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// Returns false with err.message set on failure.
bool decode(const uchar* data, size_t size, Decoded& out, ErrorManager& err) {
    jpeg_decompress_struct cinfo;
    cinfo.err = &err.pub;
    installErrorManager(err);
    jpeg_create_decompress(&cinfo);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Adobe writes CMYK inverted (0 = full ink) and marks such files with its APP14 marker.
    const bool inverted = cinfo.saw_Adobe_marker;
    cinfo.out_color_space = cmyk ? JCS_CMYK : kRgb32Space;
    jpeg_start_decompress(&cinfo);
    out.progressive = jpeg_has_multiple_scans(&cinfo);
    out.image = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (out.image.isNull()) {
        std::snprintf(err.message, sizeof err.message, "Picture too large (%u x %u)", cinfo.output_width,
                      cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Both layouts take four bytes a pixel, so CMYK rows land in the picture and turn RGB there.
    while (cinfo.output_scanline < cinfo.output_height) {
        uchar* row = out.image.scanLine(int(cinfo.output_scanline));
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (cmyk) cmykToRgb32(row, cinfo.output_width, inverted);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// A growing malloc'd buffer, so that a jump out of libjpeg leaves nothing but one free() to do.
struct Destination {
    jpeg_destination_mgr pub;
    JOCTET* data = nullptr;
    size_t capacity = 0;
    size_t size = 0;
};

void initDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->capacity = 64 * 1024;
    dest->data = static_cast<JOCTET*>(std::malloc(dest->capacity));
    if (!dest->data) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->data;
    dest->pub.free_in_buffer = dest->capacity;
}

boolean emptyDestination(j_compress_ptr cinfo) {
    // Called when the whole buffer is full, whatever free_in_buffer says.
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    const size_t grown = dest->capacity * 2;
    auto* data = static_cast<JOCTET*>(std::realloc(dest->data, grown));
    if (!data) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    dest->pub.next_output_byte = data + dest->capacity;
    dest->pub.free_in_buffer = grown - dest->capacity;
    dest->data = data;
    dest->capacity = grown;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

bool encode(const QImage& rgb, int quality, bool progressive, Destination& dest, ErrorManager& err) {
    jpeg_compress_struct cinfo;
    cinfo.err = &err.pub;
    installErrorManager(err);
    jpeg_create_compress(&cinfo);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = emptyDestination;
    dest.pub.term_destination = termDestination;
    cinfo.dest = &dest.pub;
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {const_cast<uchar*>(rgb.constScanLine(int(cinfo.next_scanline)))};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

QString withName(const QString& message, const QString& name) {
    return name.isEmpty() ? message : QDir::toNativeSeparators(name) + QStringLiteral(": ") + message;
}

} // namespace

void TJPEGImage::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EJPEG(
            QStringLiteral("Cannot open file \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EJPEG(
            QStringLiteral("Cannot read file \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    LoadFromData(data, path);
}

void TJPEGImage::LoadFromData(const QByteArray& data, const QString& nameForMessages) {
    Decoded decoded;
    ErrorManager err;
    if (!decode(reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()), decoded, err))
        throw EJPEG(withName(QString::fromLocal8Bit(err.message), nameForMessages));
    // Only a complete decode replaces the picture held.
    m_image = std::move(decoded.image);
    m_progressive = decoded.progressive;
}

QByteArray TJPEGImage::encode(const QImage& image, int quality, bool progressive) {
    if (image.isNull()) throw EJPEG(QStringLiteral("Cannot encode an empty picture as JPEG"));
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) throw EJPEG(QStringLiteral("Cannot convert the picture for JPEG encoding"));
    Destination dest;
    ErrorManager err;
    const bool ok = ::encode(rgb, quality, progressive, dest, err);
    QByteArray out;
    if (ok) out = QByteArray(reinterpret_cast<const char*>(dest.data), qsizetype(dest.size));
    std::free(dest.data);
    if (!ok) throw EJPEG(QString::fromLocal8Bit(err.message));
    return out;
}

void TJPEGImage::SaveToFile(const QImage& image, const QString& path, int quality, bool progressive) {
    const QByteArray data = encode(image, quality, progressive);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        throw EJPEG(
            QStringLiteral("Cannot write file \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}
