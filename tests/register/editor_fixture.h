#pragma once
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include "core/Globals.h"
#include "core/dm.h"
#include "platform/jpeg/TJPEGImage.h"
#include "platform/ui/Messages.h"
#include "register/main.h"
#include "support/StartedApp.h"

// After the program's start-up: the data module and the main window whose card list the editor
// refreshes and which owns the windows under test.
class EditorFixture : public StartedApp {
protected:
    void SetUp() override
    {
        StartedApp::SetUp();
        startApp();
        clearPrompts();
    }

    QStringList photoFiles() const
    {
        return QDir(photoDir()).entryList(QDir::Files, QDir::Name);
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(bytes);
    }
    // A picture whose neighbouring pixels differ strongly, so any wrong source pixel shows. Grey
    // levels only: the encoder's colour subsampling then cannot blur what a test compares.
    static QImage pattern(int width, int height, quint32 seed = 7)
    {
        QRandomGenerator random(seed);
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int g = int(random.bounded(256));
                image.setPixel(x, y, qRgb(g, g, g));
            }
        return image;
    }
    // A small JPEG written with the system's own encoder.
    static QString writeJpeg(const QString& path, int width, int height, bool progressive = false, quint32 seed = 7)
    {
        writeFile(path, TJPEGImage::encode(pattern(width, height, seed), 90, progressive));
        return path;
    }
    static QImage decode(const QString& path)
    {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(path);
        return jpeg.image();
    }
    // A card put into the database directly, entered on 2020-01-02; returns its ID.
    QString newCard(const QString& type, const QString& name, const QString& sex, const QString& del = "否",
                    const QString& area = QString())
    {
        return QString::number(addCard(name, type, sex, area, "2020-01-02", del));
    }
};
