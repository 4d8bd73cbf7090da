// The photo list over 100,000 cards (or as many as the first argument says), first without photos
// (every tile shows the placeholder), then with a thumbnail for every card, and the thumbnail of a
// 12-megapixel photo. Goals: the list's first view ≤ 1 s at 100,000 cards, a one-page scroll
// without a visible stall (≤ 50 ms), memory while open bounded whatever the number of cards;
// thumbnail ≤ 0.3 s. Beside the times it prints what the open list keeps resident.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ProgramFolder.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/dm.h"
#include "platform/db/TADOQuery.h"
#include "platform/jpeg/TJPEGImage.h"
#include "platform/seams.h"
#include "platform/ui/Messages.h"
#include "register/D_D.h"
#include "register/Pic_L.h"
#include "register/main.h"

namespace {

QImage photoLike(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 160, 220));
    gradient.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 200, 90));
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::white);
    for (int i = 0; i < 40; ++i)
        p.drawEllipse(QPoint((i * 7919 + seed * 131) % width, (i * 104729 + seed * 17) % height), width / 20,
                      height / 25);
    return image;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double residentMegabytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

int tileCount(TfrmPic_L& list)
{
    return int(list.TilePanel->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly).size());
}

// One scroll to value, timed until it is painted.
double scrollTo(TfrmPic_L& list, int value)
{
    QElapsedTimer timer;
    timer.start();
    list.ScrollBox1->verticalScrollBar()->setValue(value);
    list.repaint();
    return timer.nsecsElapsed() / 1e9;
}

// Walks from the top to the end page by page and back, and drags the bar to either end; prints
// the times of one page and the most the list holds on the way.
void measureScrolling(TfrmPic_L& list, const char* what, double& resident)
{
    QScrollBar* bar = list.ScrollBox1->verticalScrollBar();
    std::vector<double> pages;
    int most = tileCount(list);
    const auto page = [&](int step) {
        pages.push_back(scrollTo(list, bar->value() + step));
        most = std::max(most, tileCount(list));
        if (pages.size() % 500 == 0) resident = std::max(resident, residentMegabytes());
    };
    while (bar->value() < bar->maximum())
        page(bar->pageStep());
    while (bar->value() > 0)
        page(-bar->pageStep());
    const double toEnd = scrollTo(list, bar->maximum());
    const double toTop = scrollTo(list, 0);
    resident = std::max(resident, residentMegabytes());
    std::printf("  scrolling %s: %zu pages down and up, one page median %.1f ms, slowest %.1f ms; drag to the end "
                "%.1f ms, back to the top %.1f ms - goal 50 ms; at most %d tiles\n",
                what, pages.size(), median(pages) * 1e3, *std::max_element(pages.begin(), pages.end()) * 1e3,
                toEnd * 1e3, toTop * 1e3, most);
}

// Opens the list five times; each is measured from its creation to its first painting. The first
// opening also scrolls through the whole list.
void measureList(const char* what, int cards)
{
    std::vector<double> times;
    int tiles = 0;
    // Memory freed by a list goes back to the allocator, not the system, so the first opening
    // shows what a list keeps.
    const double before = residentMegabytes();
    double open = 0;
    double scrolling = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto* list = new TfrmPic_L(frmMain);
        seams::setModalRunner([&](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            dialog.repaint();
            times.push_back(timer.nsecsElapsed() / 1e9);
            tiles = tileCount(*list);
            if (run == 0) {
                open = residentMegabytes();
                measureScrolling(*list, what, scrolling);
            }
            dialog.close();
            return 0;
        });
        list->ShowModal();
        delete list;
    }
    std::printf("photo list, %d cards %s: %d tiles in the first view, median %.3f s (min %.3f s) - goal 1 s at "
                "100,000 cards; resident %.0f MB before, %.0f MB at the first view, at most %.0f MB while "
                "scrolling\n",
                cards, what, tiles, median(times), *std::min_element(times.begin(), times.end()), before, open,
                scrolling);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString program = makeProgramFolder(dir);
    ui::setPromptHandler([](const ui::Prompt& prompt) {
        std::fprintf(stderr, "prompt: %s\n", prompt.text.toUtf8().constData());
        return int(ui::IDOK);
    });
    frmDM = new TfrmDM;
    frmMain = new TfrmMain;

    const int kCards = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    TADOQuery insert("Insert");
    insert.Connection = frmDM->ADOConnection1;
    insert.setSQL("insert into D_B (theDate, theType, BName, BSex, theDel) values (?, ?, ?, ?, ?)");
    QStringList ids;
    for (int i = 0; i < kCards; ++i) {
        insert.Parameters = {QString("2024-01-01"), QString("客户"), QString("名片%1").arg(i), QString("男"),
                             QString("否")};
        insert.ExecSQL();
        ids << frmDM->myRetID();
    }
    measureList("without photos", kCards);

    std::vector<QByteArray> thumbnails;
    for (int i = 0; i < 8; ++i)
        thumbnails.push_back(TJPEGImage::encode(photoLike(100, 120, i), 100, false));
    for (int i = 0; i < kCards; ++i) {
        QFile f(program + "Photo/" + ids[i] + ".jpg_YS.jpg");
        f.open(QIODevice::WriteOnly);
        f.write(thumbnails[size_t(i) % thumbnails.size()]);
    }
    measureList("with thumbnails", kCards);

    const QString photo = program + "Photo/9999.jpg";
    {
        QFile f(photo);
        f.open(QIODevice::WriteOnly);
        f.write(TJPEGImage::encode(photoLike(4000, 3000, 5), 90, false));
    }
    auto* editor = new TfrmD_D(frmMain);
    std::vector<double> decodeTimes, thumbTimes;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        TJPEGImage jpeg;
        jpeg.LoadFromFile(photo);
        decodeTimes.push_back(timer.nsecsElapsed() / 1e9);

        QFile::remove(photo + "_YS.jpg");
        timer.restart();
        editor->myImage_YS(photo, 100, 120);
        thumbTimes.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::printf("thumbnail of a 4000x3000 photo: median %.3f s (min %.3f s), of which plain decoding %.3f s - goal "
                "0.3 s\n",
                median(thumbTimes), *std::min_element(thumbTimes.begin(), thumbTimes.end()), median(decodeTimes));

    delete frmMain;
    delete frmDM;
    return 0;
}
