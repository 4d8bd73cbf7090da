#include "TJPEGImage.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>

// libjpeg reports failures through error_exit, which must not return; it long-jumps back to the
// caller of libjpeg instead. The functions holding a setjmp keep no C++ object with a destructor
// alive across a libjpeg call, so the jump skips no destructor, and no exception ever crosses
// libjpeg's frames: the failure is carried out and thrown afterwards.
namespace {

enum class Failure {
    NotJpeg,
    Truncated,
    Damaged,
    TooManyPixels,
    TooMuchMemory,
    OutOfMemory,
    TooManyScans,
    Unsupported
};

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    Failure failure = Failure::Damaged;
    char message[JMSG_LENGTH_MAX];
    unsigned width = 0, height = 0;
};

Failure classify(int code)
{
    switch (code) {
    case JERR_NO_SOI:
    case JERR_INPUT_EMPTY:
        return Failure::NotJpeg;
    case JERR_INPUT_EOF:
    case JWRN_JPEG_EOF:
        return Failure::Truncated;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
        return Failure::TooManyPixels;
    case JERR_NO_BACKING_STORE: // the coefficient buffers would pass max_memory_to_use
        return Failure::TooMuchMemory;
    case JERR_OUT_OF_MEMORY:
        return Failure::OutOfMemory;
    case JERR_SOF_UNSUPPORTED:
    case JERR_BAD_PRECISION:
    case JERR_ARITH_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL:
        return Failure::Unsupported;
    default:
        return Failure::Damaged;
    }
}

[[noreturn]] void fail(j_common_ptr cinfo, Failure failure, const char* technical)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->failure = failure;
    std::snprintf(err->message, sizeof err->message, "%s", technical);
    if (cinfo->is_decompressor) {
        const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        err->width = d->image_width;
        err->height = d->image_height;
    }
    std::longjmp(err->jump, 1);
}

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    fail(cinfo, classify(cinfo->err->msg_code), message);
}

// One rule for damaged photos, wherever a photo is read: a photo is refused whenever libjpeg would
// have to make up pixels, that is when the file ends before its end marker, a scan's data ends
// early or holds an invalid code, restart markers are lost, the progression contradicts itself
// (without this, half a photo with an end marker appended shows a grey lower half) or a file of
// several scans ends before all of them (see everyScanArrived). Warnings that cost no pixel (extra
// bytes between segments, an unknown JFIF version or Adobe transform, a baseline scan header with
// its progression bytes all zero, which libjpeg decodes in full) are common in camera files and
// ignored.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_NOT_SEQUENTIAL: {
        const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->Ss == 0 && d->Se == 0 && d->Ah == 0 && d->Al == 0) break;
        errorExit(cinfo);
    }
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        errorExit(cinfo);
    default:
        break;
    }
    ++cinfo->err->num_warnings;
}

struct Progress {
    jpeg_progress_mgr pub;
    unsigned scannedComponents = 0; // one bit per component that a scan has carried
};

// Called between the steps of reading the input, at least once in every scan, so a file of many
// tiny scans stops early.
void progressMonitor(j_common_ptr cinfo)
{
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > TJPEGImage::kMaxScans) fail(cinfo, Failure::TooManyScans, "");
    auto* progress = reinterpret_cast<Progress*>(cinfo->progress);
    for (int i = 0; i < d->comps_in_scan; ++i)
        progress->scannedComponents |= 1u << d->cur_comp_info[i]->component_index;
}

// A file of several scans may end after any one of them with its end marker in place, and libjpeg
// then fills in without a word what never came: a whole colour component of a sequential file, or
// the detail of a progressive one. Cameras, phones and editors send every coefficient of every
// component down to its last bit.
bool everyScanArrived(j_decompress_ptr cinfo, const Progress& progress)
{
    if (!cinfo->progressive_mode) return progress.scannedComponents == (1u << cinfo->num_components) - 1;
    for (int c = 0; c < cinfo->num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo->coef_bits[c][k] != 0) return false;
    return true;
}

void installErrorManager(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.message[0] = '\0';
}

QString reasonText(const ErrorManager& err)
{
    switch (err.failure) {
    case Failure::NotJpeg:
        return QStringLiteral("不是JPEG文件");
    case Failure::Truncated:
        return QStringLiteral("文件不完整");
    case Failure::Damaged:
        return QStringLiteral("照片数据已损坏");
    case Failure::TooManyPixels:
        static_assert(TJPEGImage::kMaxPixels == 100'000'000, "the text names the limit");
        return QStringLiteral("照片太大（%1 × %2 像素，最多 1 亿像素）").arg(err.width).arg(err.height);
    case Failure::TooMuchMemory:
        return QStringLiteral("照片太大，解码所需内存超过 %1 MB").arg(TJPEGImage::kMaxDecoderMemory >> 20);
    case Failure::OutOfMemory:
        return QStringLiteral("内存不足");
    case Failure::TooManyScans:
        return QStringLiteral("照片的扫描层数太多（最多 %1 层）").arg(TJPEGImage::kMaxScans);
    case Failure::Unsupported:
        return QStringLiteral("不支持这种JPEG格式");
    }
    return QString();
}

// RGB32 holds 0xffRRGGBB words, so the byte order in memory depends on the host.
constexpr J_COLOR_SPACE kRgb32Space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;

struct Decoded {
    QImage image;
    bool progressive = false;
};

void cmykToRgb32(uchar* row, JDIMENSION width, bool inverted)
{
    auto* out = reinterpret_cast<QRgb*>(row);
    for (JDIMENSION x = 0; x < width; ++x) {
        int c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // In place: pixel x is read completely before its four bytes are overwritten.
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// Returns false with err set on failure.
bool decode(const uchar* data, size_t size, Decoded& out, ErrorManager& err)
{
    jpeg_decompress_struct cinfo;
    Progress progress;
    cinfo.err = &err.pub;
    installErrorManager(err);
    jpeg_create_decompress(&cinfo);
    // Beyond this libjpeg refuses (no backing store) instead of allocating.
    cinfo.mem->max_memory_to_use = TJPEGImage::kMaxDecoderMemory;
    progress.pub.progress_monitor = progressMonitor;
    cinfo.progress = &progress.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Refused on the header's word alone, before anything the size of the picture is allocated.
    if (qint64(cinfo.image_width) * cinfo.image_height > TJPEGImage::kMaxPixels)
        fail(reinterpret_cast<j_common_ptr>(&cinfo), Failure::TooManyPixels, "");
    // libjpeg's arithmetic decoder fills a cut-short scan without a word, which would break the
    // rule for damaged photos; arithmetic-coded photos are all but unknown, so they are refused.
    if (cinfo.arith_code) fail(reinterpret_cast<j_common_ptr>(&cinfo), Failure::Unsupported, "Arithmetic-coded JPEG");
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Adobe writes CMYK inverted (0 = full ink) and marks such files with its APP14 marker.
    const bool inverted = cinfo.saw_Adobe_marker;
    cinfo.out_color_space = cmyk ? JCS_CMYK : kRgb32Space;
    // A file of several scans is read whole here, before any pixel is made.
    jpeg_start_decompress(&cinfo);
    out.progressive = jpeg_has_multiple_scans(&cinfo);
    if (out.progressive && !everyScanArrived(&cinfo, progress))
        fail(reinterpret_cast<j_common_ptr>(&cinfo), Failure::Damaged, "");
    out.image = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (out.image.isNull()) fail(reinterpret_cast<j_common_ptr>(&cinfo), Failure::OutOfMemory, "");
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

void initDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->capacity = 64 * 1024;
    dest->data = static_cast<JOCTET*>(std::malloc(dest->capacity));
    if (!dest->data) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->data;
    dest->pub.free_in_buffer = dest->capacity;
}

boolean emptyDestination(j_compress_ptr cinfo)
{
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

void termDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

bool encode(const QImage& rgb, int quality, bool progressive, Destination& dest, ErrorManager& err)
{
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

QString withTechnical(QString message, const QString& technical)
{
    if (!technical.isEmpty()) message += QLatin1Char('\n') + technical;
    return message;
}

QString failure(const char* verb, const QString& path, const QString& reason, const QString& technical)
{
    const QString head =
        path.isEmpty()
            ? QStringLiteral("无法%1照片：%2").arg(QString::fromUtf8(verb), reason)
            : QStringLiteral("无法%1照片文件 %2：%3").arg(QString::fromUtf8(verb), QFileInfo(path).fileName(), reason);
    return withTechnical(head, technical);
}

} // namespace

QString TJPEGImage::readFailure(const QString& path, const QString& reason, const QString& technical)
{
    return failure("读取", path, reason, technical);
}

QString TJPEGImage::writeFailure(const QString& path, const QFileDevice& file)
{
    const int code = errno;
    QString reason;
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        reason = QStringLiteral("磁盘空间不足");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        reason = QStringLiteral("没有写入权限");
        break;
    case ENOENT:
        reason = QStringLiteral("文件夹不存在");
        break;
    case EISDIR:
        reason = QStringLiteral("已有同名的文件夹");
        break;
    default:
        reason = QStringLiteral("写入失败");
    }
    return failure("写入", path, reason, code ? QString::fromLocal8Bit(std::strerror(code)) : file.errorString());
}

QString TJPEGImage::tooLargeReason()
{
    return QStringLiteral("文件太大（超过 %1 MB）").arg(kMaxFileBytes >> 20);
}

void TJPEGImage::LoadFromFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) throw EJPEG(readFailure(path, QStringLiteral("文件不存在")));
    // A device or a pipe might never end.
    if (!info.isFile()) throw EJPEG(readFailure(path, QStringLiteral("不是普通文件")));
    if (info.size() > kMaxFileBytes) throw EJPEG(readFailure(path, tooLargeReason()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EJPEG(readFailure(path, QStringLiteral("无法打开文件"), file.errorString()));
    // Read in pieces up to the limit, in case the file grew since it was measured.
    QByteArray data;
    data.reserve(qsizetype(info.size()));
    while (data.size() <= kMaxFileBytes) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty()) break;
        data += chunk;
    }
    if (file.error() != QFileDevice::NoError)
        throw EJPEG(readFailure(path, QStringLiteral("读取文件出错"), file.errorString()));
    if (data.size() > kMaxFileBytes) throw EJPEG(readFailure(path, tooLargeReason()));
    LoadFromData(data, path);
}

void TJPEGImage::LoadFromData(const QByteArray& data, const QString& nameForMessages)
{
    Decoded decoded;
    ErrorManager err;
    if (!decode(reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()), decoded, err))
        throw EJPEG(readFailure(nameForMessages, reasonText(err), QString::fromLocal8Bit(err.message)));
    // Only a complete decode replaces the picture held.
    m_image = std::move(decoded.image);
    m_progressive = decoded.progressive;
}

QByteArray TJPEGImage::encode(const QImage& image, int quality, bool progressive)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (image.isNull() || rgb.isNull()) throw EJPEG(QStringLiteral("无法生成JPEG照片：没有图像"));
    Destination dest;
    ErrorManager err;
    const bool ok = ::encode(rgb, quality, progressive, dest, err);
    QByteArray out;
    if (ok) out = QByteArray(reinterpret_cast<const char*>(dest.data), qsizetype(dest.size));
    std::free(dest.data);
    if (!ok) throw EJPEG(withTechnical(QStringLiteral("无法生成JPEG照片"), QString::fromLocal8Bit(err.message)));
    return out;
}

void TJPEGImage::SaveToFile(const QImage& image, const QString& path, int quality, bool progressive)
{
    const QByteArray data = encode(image, quality, progressive);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) throw EJPEG(writeFailure(path, file));
    if (file.write(data) != data.size() || !file.flush()) {
        // No empty or partial file stays behind (a full disk).
        const EJPEG error(writeFailure(path, file));
        file.close();
        file.remove();
        throw error;
    }
    file.close();
}
