#pragma once
#include <QString>
#include <functional>

class QWidget;

// Message boxes and questions, all through one place so that tests can answer them and read
// back every text and caption shown.
namespace ui {

// Windows' MessageBox flags and results, as the windows pass and test them.
enum : int {
    MB_OK = 0x0,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
};
enum : int { IDOK = 1, IDYES = 6, IDNO = 7 };

struct Prompt {
    enum Kind { Message, Question, Error };
    Kind kind;
    QString text;
    QString caption;
    int flags;
};
// Returns the button pressed (IDOK, IDYES, IDNO). nullptr restores the real message boxes.
using PromptHandler = std::function<int(const Prompt&)>;
void setPromptHandler(PromptHandler handler);

// The application title: caption of plain messages and of the error box.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// A plain message: the application title as caption, no icon, OK.
void ShowMessage(const QString& text);
// A question or message with caption, icon and default button as the flags say; modal over
// the whole application. Returns IDYES, IDNO or IDOK.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, int flags);
// The default error box: the message, the application title, an error icon and OK.
void ShowError(const QString& text);

} // namespace ui
