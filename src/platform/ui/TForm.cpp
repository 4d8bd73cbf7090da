#include "TForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

#include "Guard.h"
#include "Look.h"
#include "platform/seams.h"

namespace {
constexpr Qt::WindowFlags kFrame = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

TForm::TForm(QWidget* owner) : QDialog(owner, Qt::Dialog | kFrame)
{
    setFont(ui::formFont());
    setSizeGripEnabled(false);
}

void TForm::setMinimizeBox(bool on)
{
    // A window manager offers no minimise box on a dialog, so such a window is a plain window.
    setWindowFlags(on ? Qt::Window | kFrame | Qt::WindowMinimizeButtonHint : Qt::Dialog | kFrame);
}

void TForm::setOuterSize(int width, int height) { setFixedSize(width - kFrameWidth, height - kFrameHeight); }

void TForm::create()
{
    ui::guarded([this] { FormCreate(); });
}

int TForm::ShowModal() { return seams::runModal(*this); }

void TForm::Show()
{
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
}

// Placed before it is shown, a window's position is that of the frame the window manager puts
// around it; placed while it is being shown, before that frame is known, it would be the position
// of the window below its title bar.
void TForm::setVisible(bool visible)
{
    if (visible && !isVisible()) centre();
    QDialog::setVisible(visible);
}

void TForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return; // a restore from the task bar is no new showing
    ui::guarded([this] { FormShow(); });
}

void TForm::closeEvent(QCloseEvent* event)
{
    if (!isVisible()) {
        event->accept();
        return;
    }
    bool mayClose = false;
    ui::guarded([&] { mayClose = FormCloseQuery(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    // A closing handler that fails keeps the window open, as a refused close does.
    bool closed = false;
    ui::guarded([&] {
        FormClose();
        closed = true;
    });
    if (!closed) {
        event->ignore();
        return;
    }
    event->accept(); // QWidget hides the window, which also ends a running exec()
}

void TForm::reject() { close(); }

void TForm::keyPressEvent(QKeyEvent* event)
{
    // Esc closes no window of the system: a window closes by its close box or its own buttons.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm::centre()
{
    if (m_position == Position::Default) return;
    // A dialog opened by another dialog is centred over the main window all the same.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    while (owner && owner->parentWidget()) owner = owner->parentWidget()->window();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const bool overOwner = m_position == Position::MainWindowCentre && owner && owner->isVisible();
    const QRect area = overOwner ? owner->frameGeometry() : screen->availableGeometry();
    if (QScreen* under = QGuiApplication::screenAt(area.center())) screen = under;
    const QRect onScreen = screen->availableGeometry();
    // The frame is not known before the first showing: the owner's, drawn by the same window
    // manager, stands in for it, or without one the platform's.
    const QSize frameSize = overOwner ? owner->frameGeometry().size() - owner->size() : QSize(kFrameWidth, kFrameHeight);
    QRect frame(QPoint(), size() + frameSize);
    frame.moveCenter(area.center());
    // An owner dragged partly off the screen still gets its dialog wholly on it; a dialog larger
    // than the screen keeps its title bar in reach.
    if (frame.right() > onScreen.right()) frame.moveRight(onScreen.right());
    if (frame.bottom() > onScreen.bottom()) frame.moveBottom(onScreen.bottom());
    if (frame.left() < onScreen.left()) frame.moveLeft(onScreen.left());
    if (frame.top() < onScreen.top()) frame.moveTop(onScreen.top());
    move(frame.topLeft());
}
