#include "platform/jpeg/TJPEGImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <vector>

namespace {

// Smooth colour fields, which JPEG keeps within a few steps at a high quality.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1), 128));
    return image;
}

int maxDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

QString fixture(const char* name)
{
    return QStringLiteral(VORLIX_FIXTURES "/") + name;
}

void expectRefused(const std::function<void()>& load, const char* messagePart)
{
    try {
        load();
        ADD_FAILURE() << "accepted";
    } catch (const EJPEG& e) {
        EXPECT_NE(std::string(e.what()).find(messagePart), std::string::npos) << e.what();
    }
}

class JpegTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    static void write(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
};

TEST_F(JpegTest, RoundTripKeepsSizeAndColours)
{
    const QImage source = pattern(100, 120);
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        TJPEGImage jpeg;
        jpeg.LoadFromData(TJPEGImage::encode(source, 100, progressive));
        EXPECT_EQ(jpeg.Width(), 100);
        EXPECT_EQ(jpeg.Height(), 120);
        EXPECT_TRUE(jpeg.image().format() == QImage::Format_RGB32 || jpeg.image().format() == QImage::Format_RGB888);
        EXPECT_LE(maxDifference(jpeg.image(), source), 8);
        EXPECT_EQ(jpeg.ProgressiveEncoding(), progressive);
    }
}

TEST_F(JpegTest, EncodingFollowsQualityAndScanMode)
{
    const QImage source = pattern(64, 48);
    const QByteArray best = TJPEGImage::encode(source, 100, false);
    const QByteArray poor = TJPEGImage::encode(source, 10, false);
    EXPECT_LT(poor.size(), best.size());
    // SOF0 marks a baseline frame, SOF2 a progressive one.
    EXPECT_TRUE(best.contains("\xFF\xC0"));
    EXPECT_FALSE(best.contains("\xFF\xC2"));
    EXPECT_TRUE(TJPEGImage::encode(source, 100, true).contains("\xFF\xC2"));
    // An image with alpha or in another format is written as plain colour.
    TJPEGImage jpeg;
    jpeg.LoadFromData(TJPEGImage::encode(source.convertToFormat(QImage::Format_ARGB32), 100, false));
    EXPECT_LE(maxDifference(jpeg.image(), source), 8);
}

TEST_F(JpegTest, GrayscaleAndCmykSourcesBecomeRgb)
{
    TJPEGImage gray;
    gray.LoadFromFile(fixture("gray.jpg")); // 16×16, black at the top to white at the bottom
    ASSERT_EQ(gray.image().size(), QSize(16, 16));
    const QRgb top = gray.image().pixel(8, 0), bottom = gray.image().pixel(8, 15);
    EXPECT_EQ(qRed(top), qGreen(top));
    EXPECT_EQ(qRed(top), qBlue(top));
    EXPECT_LT(qRed(top), 30);
    EXPECT_GT(qRed(bottom), 225);
    EXPECT_FALSE(gray.ProgressiveEncoding());

    TJPEGImage cmyk;
    cmyk.LoadFromFile(fixture("cmyk.jpg")); // Adobe YCCK, quadrants red, green, blue, white
    ASSERT_EQ(cmyk.image().size(), QSize(16, 16));
    const struct {
        int x, y;
        QRgb colour;
    } kQuadrants[] = {
        {3, 3, qRgb(255, 0, 0)}, {12, 3, qRgb(0, 255, 0)}, {3, 12, qRgb(0, 0, 255)}, {12, 12, qRgb(255, 255, 255)}};
    for (const auto& q : kQuadrants) {
        SCOPED_TRACE(q.x * 100 + q.y);
        const QRgb p = cmyk.image().pixel(q.x, q.y);
        EXPECT_NEAR(qRed(p), qRed(q.colour), 40);
        EXPECT_NEAR(qGreen(p), qGreen(q.colour), 40);
        EXPECT_NEAR(qBlue(p), qBlue(q.colour), 40);
    }
}

// The bytes of a JPEG whose frame header claims another size; the data stays that of the
// small picture, so nothing that size is ever in the file.
QByteArray claimSize(QByteArray jpeg, int width, int height)
{
    for (qsizetype i = 2; i + 9 < jpeg.size();) {
        const uchar marker = uchar(jpeg[i + 1]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            jpeg[i + 5] = char(height >> 8), jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8), jpeg[i + 8] = char(width);
            return jpeg;
        }
        i += 2 + (uchar(jpeg[i + 2]) << 8 | uchar(jpeg[i + 3]));
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// The picture written with the given scan script, grey (one component) or colour (three).
QByteArray encodeWithScript(const QImage& image, bool grey, std::vector<jpeg_scan_info> script)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.scan_info = script.data();
    cinfo.num_scans = int(script.size());
    jpeg_start_compress(&cinfo, TRUE);
    const QImage rows = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row[1] = {const_cast<uchar*>(rows.constScanLine(int(cinfo.next_scanline)))};
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(data), qsizetype(size));
    std::free(data);
    return out;
}

// A complete 8×8 grey progressive JPEG of exactly `scans` scans (64 to 127): the DC scan, then
// each AC coefficient on its own, the first of them without their last bit, then that bit.
QByteArray progressiveWithScans(int scans)
{
    const int refined = scans - 64;
    std::vector<jpeg_scan_info> script;
    for (int k = 0; k < 64; ++k)
        script.push_back({1, {0, 0, 0, 0}, k, k, 0, k >= 1 && k <= refined ? 1 : 0});
    for (int k = 1; k <= refined; ++k)
        script.push_back({1, {0, 0, 0, 0}, k, k, 1, 0});
    QImage stripes(8, 8, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return encodeWithScript(stripes, true, script);
}

// A sequential colour JPEG with one scan for each component, as some encoders write them.
QByteArray scanPerComponent(const QImage& image)
{
    std::vector<jpeg_scan_info> script;
    for (int c = 0; c < 3; ++c)
        script.push_back({1, {c, 0, 0, 0}, 0, 63, 0, 0});
    return encodeWithScript(image, false, script);
}

// Where each marker outside the entropy-coded data starts, the markers ending a scan's data
// included; restart markers inside the data are not markers of their own here.
std::vector<qsizetype> markerOffsets(const QByteArray& jpeg)
{
    std::vector<qsizetype> offsets{0};
    qsizetype i = 2;
    while (i + 3 < jpeg.size()) {
        offsets.push_back(i);
        const uchar marker = uchar(jpeg[i + 1]);
        if (marker == 0xD9) break;
        i += 2 + (uchar(jpeg[i + 2]) << 8 | uchar(jpeg[i + 3]));
        if (marker != 0xDA) continue;
        while (i + 1 < jpeg.size() && !(uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) != 0 &&
                                        (uchar(jpeg[i + 1]) < 0xD0 || uchar(jpeg[i + 1]) > 0xD7)))
            ++i;
    }
    return offsets;
}

// The file up to the end of its scan number `scans`, with an end marker: whole scans only, so
// libjpeg meets no scan that stops short.
QByteArray endAfterScan(const QByteArray& jpeg, int scans)
{
    const std::vector<qsizetype> offsets = markerOffsets(jpeg);
    int seen = 0;
    for (size_t n = 0; n + 1 < offsets.size(); ++n)
        if (uchar(jpeg[offsets[n] + 1]) == 0xDA && ++seen == scans)
            return jpeg.left(offsets[n + 1]) + QByteArray("\xFF\xD9", 2);
    ADD_FAILURE() << "fewer scans";
    return jpeg;
}

// The rule for damaged photos: refused whenever pixels would have to be made up; bytes that cost
// no pixel are let through.
TEST_F(JpegTest, DamagedAndTruncatedSourcesAreRefusedInChineseAndKeepThePicture)
{
    const QByteArray whole = TJPEGImage::encode(pattern(80, 80), 90, false);
    const QByteArray wholeProgressive = TJPEGImage::encode(pattern(80, 80), 90, true);
    const QByteArray eoi("\xFF\xD9", 2);
    int scans = 0;
    for (const qsizetype at : markerOffsets(wholeProgressive))
        scans += uchar(wholeProgressive[at + 1]) == 0xDA;
    ASSERT_GT(scans, 2);
    const struct {
        const char* what;
        QByteArray data;
        const char* message;
    } kCases[] = {
        {"half", whole.left(whole.size() / 2), "无法读取照片文件 x.jpg：文件不完整\nPremature end of JPEG file"},
        {"end marker missing", whole.left(whole.size() - 2), "无法读取照片文件 x.jpg：文件不完整"},
        {"progressive, two thirds", wholeProgressive.left(wholeProgressive.size() * 2 / 3),
         "无法读取照片文件 x.jpg：文件不完整"},
        {"header only", whole.left(100), "无法读取照片文件 x.jpg：文件不完整"},
        {"half with an end marker", whole.left(whole.size() / 2) + eoi,
         "无法读取照片文件 x.jpg：照片数据已损坏\nCorrupt JPEG data: premature end of data segment"},
        // Cut inside the last scan, not inside the tables between two scans.
        {"progressive, its last scan cut, with an end marker",
         wholeProgressive.left(wholeProgressive.size() - 40) + eoi, "无法读取照片文件 x.jpg：照片数据已损坏"},
        // Each scan whole, the later ones missing: libjpeg would fill in a colour or the detail.
        {"progressive, ends after its first scan, with an end marker", endAfterScan(wholeProgressive, 1),
         "无法读取照片文件 x.jpg：照片数据已损坏"},
        {"progressive, its last scan missing", endAfterScan(wholeProgressive, scans - 1),
         "无法读取照片文件 x.jpg：照片数据已损坏"},
        {"a scan per component, the colour scans missing", endAfterScan(scanPerComponent(pattern(80, 80)), 1),
         "无法读取照片文件 x.jpg：照片数据已损坏"},
        {"empty", QByteArray(), "无法读取照片文件 x.jpg：不是JPEG文件"},
        {"png", "\x89PNG\r\n\x1a\n not a jpeg",
         "无法读取照片文件 x.jpg：不是JPEG文件\nNot a JPEG file: starts with 0x89 0x50"},
    };
    TJPEGImage jpeg;
    jpeg.LoadFromData(TJPEGImage::encode(pattern(10, 10), 90, true));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        expectRefused([&] { jpeg.LoadFromData(c.data, "/some/folder/x.jpg"); }, c.message);
        EXPECT_EQ(jpeg.image().size(), QSize(10, 10));
        EXPECT_TRUE(jpeg.ProgressiveEncoding());
    }

    // Extra bytes between two segments, data after the end marker and a baseline scan header whose
    // progression bytes are all zero, as some cameras write it, lose no pixel.
    const qsizetype app0End = 4 + (uchar(whole[4]) << 8 | uchar(whole[5]));
    ASSERT_EQ(uchar(whole[app0End]), 0xFF);
    QByteArray zeroedScanHeader = whole;
    for (const qsizetype at : markerOffsets(whole))
        if (uchar(whole[at + 1]) == 0xDA) {
            const qsizetype end = at + 2 + (uchar(whole[at + 2]) << 8 | uchar(whole[at + 3]));
            zeroedScanHeader.replace(end - 3, 3, QByteArray(3, '\0'));
        }
    ASSERT_NE(zeroedScanHeader, whole);
    jpeg.LoadFromData(whole);
    const QImage clean = jpeg.image();
    for (const QByteArray& harmless :
         {QByteArray(whole).insert(app0End, "junk"), whole + "trailer after the end", zeroedScanHeader}) {
        jpeg.LoadFromData(harmless);
        EXPECT_EQ(jpeg.image(), clean);
    }
    // All of a file with a scan per component is there.
    jpeg.LoadFromData(scanPerComponent(pattern(80, 80)));
    EXPECT_LE(maxDifference(jpeg.image(), pattern(80, 80)), 8);
    EXPECT_TRUE(jpeg.ProgressiveEncoding()) << "stored in more than one scan";
}

TEST_F(JpegTest, FilesAndWritesFailInChinese)
{
    TJPEGImage jpeg;
    expectRefused([&] { jpeg.LoadFromFile(path("missing.jpg")); }, "无法读取照片文件 missing.jpg：文件不存在");
    write(path("text.jpg"), "just some text");
    expectRefused([&] { jpeg.LoadFromFile(path("text.jpg")); }, "无法读取照片文件 text.jpg：不是JPEG文件");
    // A device never ends; a folder is no file either.
    expectRefused([&] { jpeg.LoadFromFile("/dev/zero"); }, "无法读取照片文件 zero：不是普通文件");
    expectRefused([&] { jpeg.LoadFromFile(dir.path()); }, "：不是普通文件");
    // Sparse, so the test writes nothing near that size.
    QFile big(path("big.jpg"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(TJPEGImage::kMaxFileBytes + 1));
    big.close();
    expectRefused([&] { jpeg.LoadFromFile(path("big.jpg")); }, "无法读取照片文件 big.jpg：文件太大（超过 64 MB）");
    EXPECT_TRUE(jpeg.image().isNull());

    expectRefused([&] { TJPEGImage::encode(QImage(), 90, false); }, "无法生成JPEG照片");
    expectRefused([&] { TJPEGImage::SaveToFile(pattern(8, 8), path("no such folder/x.jpg"), 90, false); },
                  "无法写入照片文件 x.jpg：文件夹不存在");
    // A full disk: the file that was opened is removed again, not left empty.
    ASSERT_TRUE(QFile::link("/dev/full", path("full.jpg")));
    expectRefused([&] { TJPEGImage::SaveToFile(pattern(8, 8), path("full.jpg"), 90, false); },
                  "无法写入照片文件 full.jpg：磁盘空间不足");
    EXPECT_FALSE(QFileInfo(path("full.jpg")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path("full.jpg")));
}

// A few hundred bytes whose header claims a giant picture are refused before anything that size
// is allocated or decoded.
TEST_F(JpegTest, PicturesAboveTheLimitsAreRefusedFromTheirHeader)
{
    const QByteArray small = TJPEGImage::encode(pattern(8, 8), 90, false);
    QFile fixtureFile(fixture("huge_cmyk_progressive.jpg"));
    ASSERT_TRUE(fixtureFile.open(QIODevice::ReadOnly));
    const QByteArray cmykProgressive = fixtureFile.readAll(); // 8×8 of data, claiming 65000×65000
    const struct {
        const char* what;
        QByteArray data;
        const char* message;
    } kCases[] = {
        {"65000 x 65000", claimSize(small, 65000, 65000), "照片太大（65000 × 65000 像素，最多 1 亿像素）"},
        {"one row above the limit", claimSize(small, 10000, 10001), "照片太大（10000 × 10001 像素"},
        {"past libjpeg's own limit", claimSize(small, 65535, 65535), "照片太大（65535 × 65535 像素"},
        {"progressive CMYK 65000 x 65000", cmykProgressive, "照片太大（65000 × 65000 像素"},
        // Within the pixels, but its coefficient buffers alone would take 800 MB.
        {"progressive CMYK 10000 x 10000", claimSize(cmykProgressive, 10000, 10000),
         "照片太大，解码所需内存超过 512 MB"},
        {"too many scans", progressiveWithScans(TJPEGImage::kMaxScans + 1), "照片的扫描层数太多（最多 100 层）"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.data.size(), 4096);
        TJPEGImage jpeg;
        expectRefused([&] { jpeg.LoadFromData(c.data, "giant.jpg"); }, c.message);
        EXPECT_TRUE(jpeg.image().isNull());
    }

    TJPEGImage jpeg;
    jpeg.LoadFromData(progressiveWithScans(TJPEGImage::kMaxScans));
    EXPECT_EQ(jpeg.image().size(), QSize(8, 8));
    EXPECT_TRUE(jpeg.ProgressiveEncoding());
}

TEST_F(JpegTest, PathsWithBlanksQuotesAndChinese)
{
    const QString folder = path(QStringLiteral("照片 \"夹\" it's"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/名 片's \"1\".jpg");
    TJPEGImage::SaveToFile(pattern(30, 20), file, 100, true);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(file);
    EXPECT_EQ(jpeg.image().size(), QSize(30, 20));
    EXPECT_TRUE(jpeg.ProgressiveEncoding());
}

} // namespace
