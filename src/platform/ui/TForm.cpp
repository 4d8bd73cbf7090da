#include "TForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

#include "Guard.h"
#include "platform/seams.h"

TForm::TForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setFont(QFont("Arial", 8));
    setSizeGripEnabled(false);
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

void TForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return; // a restore from the task bar is no new showing
    centre();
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
    QRect area;
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (m_position == Position::OwnerCentre && owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty()) return;
    // The frame is not known before the first showing; count the platform's frame instead.
    const QSize outer(width() + kFrameWidth, height() + kFrameHeight);
    move(area.center().x() - outer.width() / 2, area.center().y() - outer.height() / 2);
}
