#include "register/Pic_L.h"

#include <QFile>
#include <QGroupBox>
#include <QHideEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "core/dm.h"
#include "platform/db/TADOQuery.h"
#include "platform/jpeg/TJPEGImage.h"
#include "platform/ui/Guard.h"
#include "platform/ui/TImage.h"
#include "register/PhotoStore.h"
#include "register/Pic_V.h"

TfrmPic_L* frmPic_L = nullptr;

namespace {

constexpr int kColumns = 7;
constexpr int kColumnStep = 124;
constexpr int kRowStep = 150;
constexpr int kLeft = 16;
constexpr int kTop = 8;
constexpr int kTileWidth = 116;
constexpr int kTileHeight = 144;
// Rows made beyond the view on either side, so a small scroll finds its tiles made; rows kept
// beyond the view before they are released, so scrolling to and fro does not remake them.
constexpr int kNearRows = 1;
constexpr int kKeepRows = 8;

} // namespace

TfrmPic_L::TfrmPic_L(QWidget* owner) : TForm(owner)
{
    setOuterSize(910, 520);
    setCaption("照片列表");

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(false);
    TilePanel = new QWidget;
    TilePanel->resize(0, 0);
    ScrollBox1->setWidget(TilePanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox1);

    // A scroll, or a view that changes its height, brings other rows into view.
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    ui::onSignal(bar, &QScrollBar::valueChanged, this, &TfrmPic_L::updateTiles);
    ui::onSignal(bar, &QScrollBar::rangeChanged, this, &TfrmPic_L::updateTiles);

    ADOQuery1 = new TADOQuery("ADOQuery1", this);
    ADOQuery2 = new TADOQuery("ADOQuery2", this);
    create();
}

void TfrmPic_L::FormShow()
{
    releaseTiles(0, m_count - 1);
    m_failed = -1;

    mySqlText = "select ID, theType, BName from D_B where theDel = ?" + myWhere.text + " ORDER BY ID ASC";
    ADOQuery1->Close();
    ADOQuery1->Connection = frmDM->ADOConnection1;
    ADOQuery1->setSQL(mySqlText);
    ADOQuery1->Parameters = QVariantList{QStringLiteral("否")} + myWhere.values;
    ADOQuery1->Open();

    // The panel takes the height of every tile at once, so the scroll bar reads as if all existed.
    m_count = ADOQuery1->RecordCount();
    m_updating = true;
    resizePanel();
    m_updating = false;
    updateTiles();
}

// Makes the tiles of the rows in view and near it, in list order, and releases those far away.
void TfrmPic_L::updateTiles()
{
    // Resizing the panel moves the scroll bar, which calls back here: the loop below runs again.
    if (m_updating) {
        m_again = true;
        return;
    }
    m_updating = true;
    const auto done = qScopeGuard([this] { m_updating = false; });
    std::exception_ptr failure;
    do {
        m_again = false;
        const int top = ScrollBox1->verticalScrollBar()->value();
        const int first = std::max(0, top / kRowStep - kNearRows);
        const int last = (top + ScrollBox1->viewport()->height()) / kRowStep + kNearRows;
        releaseTiles(0, (first - kKeepRows) * kColumns - 1);
        releaseTiles((last + kKeepRows + 1) * kColumns, m_count - 1);
        const int end = std::min(m_count, (last + 1) * kColumns);
        for (int n = first * kColumns; n < end; ++n) {
            if (m_tiles.contains(n)) continue;
            try {
                makeTile(n);
            } catch (const std::exception&) {
                // Only the earliest failure found is reported: the tiles after it go.
                failure = std::current_exception();
                stopAfter(n);
                m_again = true;
                break;
            }
        }
    } while (m_again);
    if (failure) std::rethrow_exception(failure);
}

void TfrmPic_L::makeTile(int n)
{
    ADOQuery1->setRecNo(n + 1);
    const QString caption =
        ADOQuery1->FieldByName("theType").AsString() + " " + ADOQuery1->FieldByName("BName").AsString();
    myImage(ADOQuery1->FieldByName("ID").AsString(), caption, QString::number((n % kColumns) * kColumnStep + kLeft),
            QString::number((n / kColumns) * kRowStep + kTop));
}

// The list ends with the tile n, whose picture failed.
void TfrmPic_L::stopAfter(int n)
{
    m_failed = n;
    releaseTiles(n + 1, m_count - 1);
    m_count = n + 1;
    resizePanel();
}

void TfrmPic_L::releaseTiles(int from, int to)
{
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (it.key() >= from && it.key() <= to) {
            delete it.value();
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
}

void TfrmPic_L::resizePanel()
{
    if (m_count == 0) {
        TilePanel->resize(0, 0);
        return;
    }
    const int columns = std::min(m_count, kColumns);
    TilePanel->resize((columns - 1) * kColumnStep + kLeft + kTileWidth,
                      (m_count - 1) / kColumns * kRowStep + kTop + kTileHeight);
}

// Every tile's box has the same size, so the part of the placeholder that one shows is shared by all.
const QImage& TfrmPic_L::placeholder(const TImage& box)
{
    if (!m_placeholderLoaded) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(photostore::placeholderPath());
        m_placeholder = box.visiblePart(jpeg.image());
        m_placeholderLoaded = true;
    }
    return m_placeholder;
}

void TfrmPic_L::myImage(const QString& ID, const QString& caption, const QString& left, const QString& top)
{
    const QPoint at(left.toInt(), top.toInt());
    auto* box = new QGroupBox(caption, TilePanel);
    box->setGeometry(at.x(), at.y(), kTileWidth, kTileHeight);
    const int n = (at.y() - kTop) / kRowStep * kColumns + (at.x() - kLeft) / kColumnStep;
    delete m_tiles.value(n);
    m_tiles.insert(n, box);
    box->show();

    auto* image = new TImage(box);
    image->setObjectName("Img_" + ID);
    image->setGeometry(8, 16, 100, 120);
    image->setCenter(true);
    image->show();
    ui::onSignal(image, &TImage::OnClick, this, [this, image] { myClick(image); });

    // Its failure has been shown once; made again after a scroll, it stays without picture.
    if (n == m_failed) return;
    const QString thumbnail = photostore::thumbnailPath(ID);
    // A tile keeps no more than it shows, whatever size a thumbnail file has.
    if (QFile::exists(thumbnail)) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(thumbnail);
        image->setPicture(image->visiblePart(jpeg.image()));
    } else {
        image->setPicture(placeholder(*image));
    }
}

void TfrmPic_L::myClick(QObject* Sender)
{
    const QString name = Sender->objectName();
    if (name.size() <= 4) return;
    const QString id = name.mid(4);

    ADOQuery2->Close();
    ADOQuery2->Connection = frmDM->ADOConnection1;
    ADOQuery2->setSQL("select theType, BName from D_B where ID = ?");
    ADOQuery2->Parameters = {id};
    ADOQuery2->Open();

    frmPic_V = new TfrmPic_V(this);
    frmPic_V->setCaption(ADOQuery2->FieldByName("theType").AsString() + " " +
                         ADOQuery2->FieldByName("BName").AsString());
    frmPic_V->myFileName = photostore::photoPath(id);
    frmPic_V->ShowModal();
}

// A closed list is never shown again, yet it stays until the main window goes, so its tiles and
// its rows go when it closes.
void TfrmPic_L::hideEvent(QHideEvent* event)
{
    TForm::hideEvent(event);
    if (event->spontaneous()) return;
    releaseTiles(0, m_count - 1);
    m_count = 0;
    m_updating = true;
    resizePanel();
    m_updating = false;
    ADOQuery1->Close();
    m_placeholder = QImage();
    m_placeholderLoaded = false;
}
