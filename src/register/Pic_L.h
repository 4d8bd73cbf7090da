#pragma once
#include <QHash>
#include <QImage>
#include <QString>

#include "platform/ui/TForm.h"
#include "register/CardWhere.h"

class QGroupBox;
class QScrollArea;
class TImage;
class QWidget;
class TADOQuery;

// The photo list: one thumbnail tile per card of the main window's current list. The panel has
// the height of every tile, but only the tiles in view or near it exist; those left far behind
// are released, so a list of any length costs the memory of a few pages.
class TfrmPic_L : public TForm {
    Q_OBJECT
public:
    explicit TfrmPic_L(QWidget* owner);

    TADOQuery* ADOQuery1; // the list
    TADOQuery* ADOQuery2; // the card of a clicked tile
    QString mySqlText;
    CardWhere myWhere; // the main window's condition, set by the opener

    QScrollArea* ScrollBox1; // scrolls when the tiles reach past the client area
    QWidget* TilePanel;      // holds the tiles

    // Adds one tile; all four values as decimal text where they are numbers.
    void myImage(const QString& ID, const QString& caption, const QString& left, const QString& top);
    void myClick(QObject* Sender);

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    const QImage& placeholder(const TImage& box);
    void updateTiles();
    void makeTile(int n);
    void stopAfter(int n);
    void releaseTiles(int from, int to); // the tiles of list positions [from, to]
    void resizePanel();

    QImage m_placeholder; // no.jpg, decoded once per window
    bool m_placeholderLoaded = false;
    int m_count = 0;                // tiles the list may make: every card, or up to the one that failed
    int m_failed = -1;              // the tile whose picture failed; remade without one, its message shown
    QHash<int, QGroupBox*> m_tiles; // the tiles that exist, by position in the list
    bool m_updating = false;
    bool m_again = false;
};

extern TfrmPic_L* frmPic_L;
