#pragma once
#include <QDialog>
#include <QString>

// A window of the system: close box only (a main window adds a minimise box), fixed outer size,
// Arial 8 point, owned by its opener and kept (hidden) after it closes until the owner goes. It
// opens centred over the main window (the last owner up its chain of owners, however many dialogs
// lie between) or the screen, and wholly on the screen. Hooks run in the platform's order: the
// derived constructor ends by calling create() (FormCreate, inside the guard); each showing runs
// FormShow before the window is drawn (a restore from minimised is no new showing); a close asks
// FormCloseQuery, then runs FormClose; a refusal or a failure of either keeps the window open.
// Esc closes nothing.
class TForm : public QDialog {
    Q_OBJECT
public:
    enum class Position { MainWindowCentre, ScreenCentre, Default };

    explicit TForm(QWidget* owner);

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }

    // Outer size as the platform counts it (frame included); the client area is what is left.
    void setOuterSize(int width, int height);
    void setPosition(Position position) { m_position = position; }
    // A main window can be minimised; its size stays fixed all the same.
    void setMinimizeBox(bool on);

    int ShowModal(); // through the modal-showing seam
    void Show();     // not modal
    void Hide() { hide(); }
    void Close() { close(); }

    // Frame the platform counts into a window's outer size.
    static constexpr int kFrameWidth = 16;
    static constexpr int kFrameHeight = 38;

protected:
    void create(); // runs FormCreate inside the guard; call at the end of the derived constructor
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual bool FormCloseQuery() { return true; }
    virtual void FormClose() {}

    void setVisible(bool visible) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override; // a close by code goes through the close query too

private:
    void centre();
    Position m_position = Position::MainWindowCentre;
};
