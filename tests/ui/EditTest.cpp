#include <QApplication>
#include <QClipboard>
#include <QtTest/QTest>

#include "platform/ui/TEdit.h"
#include "support/StartedApp.h"

namespace {

using UiEditTest = VorlixTest;

TEST_F(UiEditTest, TypingStopsAtTheByteLimit)
{
    const struct {
        const char* typed;
        int maxBytes;
        const char* kept;
    } kCases[] = {
        {"一二三四五六", 10, "一二三四五"},
        {"a一二三四五", 10, "a一二三四"},
        {"a一二三四b五", 10, "a一二三四b"},
        {"abcdefghijkl", 10, "abcdefghij"},
        {"一二三四五六七八", 0, "一二三四五六七八"},
    };
    for (const auto& c : kCases) {
        TEdit edit;
        edit.setMaxLength(c.maxBytes);
        typeText(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.Text(), QString::fromUtf8(c.kept)) << c.typed;
    }
}

TEST_F(UiEditTest, PasteKeepsWhatFitsWithoutSplittingACharacter)
{
    const struct {
        const char* before;
        int cursor;
        const char* pasted;
        const char* after;
    } kCases[] = {
        {"ab", 1, "一二三四五六", "a一二三四b"},
        {"abc", 3, "一二三四", "abc一二三"},     // 7 bytes of room: the fourth character would split
        {"一二三四五", 5, "x", "一二三四五"},    // full: nothing goes in
        {"abcdefghi", 9, "一", "abcdefghi"},     // one byte of room is no room for a Chinese character
        {"", 0, "一二三四五六", "一二三四五"},
    };
    for (const auto& c : kCases) {
        TEdit edit;
        edit.setMaxLength(10);
        edit.setText(QString::fromUtf8(c.before));
        edit.setCursorPosition(c.cursor);
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        edit.paste();
        EXPECT_EQ(edit.Text(), QString::fromUtf8(c.after)) << c.before << " + " << c.pasted;
    }
}

// The limit governs typing only: a longer value set by the program stays whole, can be shortened,
// and takes no more typed characters until it fits again.
TEST_F(UiEditTest, TextSetByTheProgramIsKeptWhole)
{
    TEdit edit;
    edit.setMaxLength(10);
    edit.setText("一二三四五六");
    EXPECT_EQ(edit.Text(), "一二三四五六");
    edit.setCursorPosition(6);
    typeText(&edit, "x");
    EXPECT_EQ(edit.Text(), "一二三四五六");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), "一二三四五");
    edit.setMaxLength(4);
    EXPECT_EQ(edit.Text(), "一二三四五");
}

TEST_F(UiEditTest, PasswordCharMasksEveryCharacter)
{
    TEdit edit;
    edit.setMaxLength(12);
    edit.setPasswordChar('@');
    typeText(&edit, "ab一c");
    EXPECT_EQ(edit.Text(), "ab一c");
    EXPECT_EQ(edit.displayText(), "@@@@");
}

} // namespace
