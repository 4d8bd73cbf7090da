#include "platform/jpeg/TJPEGImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Smooth colour fields, which JPEG keeps within a few steps at a high quality.
QImage pattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1), 128));
    return image;
}

int maxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

QString fixture(const char* name) {
    return QStringLiteral(VORLIX_FIXTURES "/") + name;
}

void expectRefused(const std::function<void()>& load, const char* messagePart) {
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
    static void write(const QString& path, const QByteArray& data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
};

TEST_F(JpegTest, RoundTripKeepsSizeAndColours) {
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

TEST_F(JpegTest, EncodingFollowsQualityAndScanMode) {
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

TEST_F(JpegTest, GrayscaleAndCmykSourcesBecomeRgb) {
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

TEST_F(JpegTest, BrokenSourcesThrowAndKeepThePicture) {
    const QByteArray whole = TJPEGImage::encode(pattern(80, 80), 90, false);
    const QByteArray wholeProgressive = TJPEGImage::encode(pattern(80, 80), 90, true);
    TJPEGImage jpeg;
    jpeg.LoadFromData(TJPEGImage::encode(pattern(10, 10), 90, true));

    expectRefused([&] { jpeg.LoadFromData(whole.left(whole.size() / 2), "half.jpg"); }, "Premature end");
    expectRefused([&] { jpeg.LoadFromData(whole.left(whole.size() - 2)); }, "Premature end");
    expectRefused([&] { jpeg.LoadFromData(wholeProgressive.left(wholeProgressive.size() * 2 / 3)); }, "Premature end");
    expectRefused([&] { jpeg.LoadFromData(whole.left(100)); }, "");
    expectRefused([&] { jpeg.LoadFromData(QByteArray()); }, "");
    expectRefused([&] { jpeg.LoadFromData("\x89PNG\r\n\x1a\n not a jpeg", "photo.png"); },
                  "photo.png: Not a JPEG file");
    EXPECT_EQ(jpeg.image().size(), QSize(10, 10));
    EXPECT_TRUE(jpeg.ProgressiveEncoding());

    expectRefused([&] { jpeg.LoadFromFile(path("missing.jpg")); }, "missing.jpg");
    write(path("text.jpg"), "just some text");
    expectRefused([&] { jpeg.LoadFromFile(path("text.jpg")); }, "Not a JPEG file");
    expectRefused([&] { TJPEGImage::encode(QImage(), 90, false); }, "");
    expectRefused([&] { TJPEGImage::SaveToFile(pattern(8, 8), path("no such folder/x.jpg"), 90, false); }, "x.jpg");
}

TEST_F(JpegTest, PathsWithBlanksQuotesAndChinese) {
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
