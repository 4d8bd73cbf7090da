/*
 * Tests the two windows that list the visits and the anniversaries of all cards, opened by
 * clicking the counters Label5 and Label2 of the main window. These windows are modal, so each
 * test first registers a script with onNextModal and then clicks; the script runs while the window
 * is open, and a card opened from a list needs a second script registered inside the first.
 * Records are normally added before start, and modalCaptions and prompts collect what appeared.
 * Dates are compared as text throughout, which decides many of the expected orders and ranges.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>

#include "history/JNR.h"
#include "history/JNRV.h"
#include "history/ListV.h"
#include "history/list.h"
#include "history_fixture.h"
#include "platform/ui/TEdit.h"
#include "register/D_D.h"
#include "register/main.h"

class AllCards : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        // The cards are added in an order that differs from the order of their names (张, 李, 王, 赵
        // by code point), so a list sorted by record instead of name shows up. The card in gone is
        // still live here; tests delete it after giving it records.
        wang = addCard("王五", "", "男");
        li = addCard("李四", "", "女");
        gone = addCard("赵六", "", "男");
        zhang = addCard("张三", "", "男");
    }
    // Opens a list of all cards from its counter in the main window and runs the script on it.
    template <class Window> void fromCounter(QLabel* counter, const std::function<void(Window&)>& script)
    {
        // Must be registered before the click, which does not return until the window closes.
        // Casting to a reference throws if a window of another type opens.
        onNextModal([script](QDialog& dialog) { script(dynamic_cast<Window&>(dialog)); });
        QTest::mouseClick(counter, Qt::LeftButton);
        // Without this, a click that opened nothing would skip the script and all its checks
        // unnoticed.
        ASSERT_FALSE(modalCaptions.empty()) << "no window";
    }
    // Goes through the widgets as a user would. The tick and both bounds stay as set for whatever
    // the script does next.
    void query(AllCardsForm& w, bool ticked, const QString& from, const QString& to)
    {
        w.CheckBox1->setChecked(ticked);
        w.Edit1->setText(from);
        w.Edit2->setText(to);
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    }
    int wang = 0, li = 0, gone = 0, zhang = 0;
};

TEST_F(AllCards, RangeDefaultsStepAMonthClampedToItsLength)
{
    // Visits look one month back from today, anniversaries one month ahead and by month and day
    // only. From 2024-03-31 a month back is cut to 02-29, a month ahead to 04-30. On 2024-12-20
    // the anniversary range is 12-20 to 01-20, its start greater than its end, so the query must
    // be able to wrap.
    const struct {
        QDate today;
        const char *from, *to, *start, *end;
    } cases[] = {
        {{2024, 5, 7}, "2024-04-07", "2024-05-07", "05-07", "06-07"},
        {{2024, 3, 31}, "2024-02-29", "2024-03-31", "03-31", "04-30"},
        {{2023, 3, 31}, "2023-02-28", "2023-03-31", "03-31", "04-30"},
        {{2024, 1, 31}, "2023-12-31", "2024-01-31", "01-31", "02-29"},
        {{2024, 12, 20}, "2024-11-20", "2024-12-20", "12-20", "01-20"},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString());
        // The day is set before the windows are built, since they fill in their ranges when
        // created.
        setToday(c.today);
        auto* visits = new TfrmListV(frmMain);
        EXPECT_EQ(visits->Edit1->Text(), c.from);
        EXPECT_EQ(visits->Edit2->Text(), c.to);
        EXPECT_FALSE(visits->CheckBox1->isChecked());
        auto* anniversaries = new TfrmJNRV(frmMain);
        EXPECT_EQ(anniversaries->Edit1->Text(), c.start);
        EXPECT_EQ(anniversaries->Edit2->Text(), c.end);
        EXPECT_FALSE(anniversaries->CheckBox1->isChecked());
    }
}

TEST_F(AllCards, VisitsOfLiveCardsByDateThenNameThenNewestRecord)
{
    addVisit(zhang, "2024-04-07", "张 早");
    addVisit(zhang, "2024-05-01", "张 一");
    addVisit(zhang, "2024-05-01", "张 二");
    addVisit(li, "2024-05-01", "李");
    // Written without zeros, this date sorts after 2024-05-07 because the character 5 is greater
    // than 0.
    addVisit(wang, "2024-5-7", "王 无零");
    addVisit(wang, "2024-05-07", "王 今天", "上门");
    addVisit(li, "2024-05-02", "已注销", "电话", "是");
    addVisit(gone, "2024-05-03", "删除的名片");
    // Deleted only after it got its visit, so that a record without a live card remains.
    deleteCard(gone);
    start();
    // Eight visits were added; the one marked 是 and the one of the deleted card do not count.
    ASSERT_EQ(frmMain->Label5->text(), "拜访次数：6");

    fromCounter<TfrmListV>(frmMain->Label5, [&](TfrmListV& w) {
        EXPECT_EQ(frmListV, &w);
        EXPECT_EQ(w.parent(), frmMain);
        EXPECT_EQ(headings(*w.DBGrid1), QStringList({"拜访日期", "姓名", "性别", "拜访方式", "拜访内容", "myID"}));
        EXPECT_EQ(w.DBGrid1->ColumnWidth(4), 380);
        // The hidden last column carries the card's id, which the checks of myID below read.
        EXPECT_FALSE(w.DBGrid1->ColumnVisible(5));
        EXPECT_EQ(w.CheckBox1->text(), "录入日期");
        EXPECT_EQ(w.focusWidget(), w.Edit1);
        EXPECT_EQ(tabWalk(w.Edit1, 6),
                  (std::vector<QWidget*>{w.Edit1, w.Edit2, w.BitBtn1, w.BitBtn2, w.BitBtn3, w.DBGrid1}));
        EXPECT_TRUE(w.BitBtn1->isDefault());
        // 720 by 480 is the size with the window frame, while size() gives the inside only.
        EXPECT_EQ(w.size(), QSize(720 - TForm::kFrameWidth, 480 - TForm::kFrameHeight));

        // Unticked: every live visit; by date as text, then name (张 before 李 by code point), then the
        // later recorded first.
        EXPECT_EQ(shown(*w.DBGrid1, "拜访内容"), QStringList({"张 早", "张 二", "张 一", "李", "王 今天", "王 无零"}));
        EXPECT_EQ(shown(*w.DBGrid1, "姓名"), QStringList({"张三", "张三", "张三", "李四", "王五", "王五"}));
        // The row numbers here rest on the order just checked: row 3 is 李's visit, row 4 is 王 今天.
        EXPECT_EQ(shown(*w.DBGrid1, "性别")[3], "女");
        EXPECT_EQ(shown(*w.DBGrid1, "拜访方式")[4], "上门");
        EXPECT_EQ(shown(*w.DBGrid1, "myID")[3], QString::number(li));
        EXPECT_EQ(w.Label1->text(), "拜访记录：6");

        // Typing changes nothing until the query runs; Enter runs it.
        w.CheckBox1->setChecked(true);
        w.Edit1->clear();
        typeText(w.Edit1, "2024-05-01");
        EXPECT_EQ(w.Label1->text(), "拜访记录：6");
        QTest::keyClick(w.Edit1, Qt::Key_Return);
        // The upper bound is still the default. 张 早 lies before the new lower bound, and 2024-5-7
        // sorts past an upper bound written with zeros.
        EXPECT_EQ(shown(*w.DBGrid1, "拜访内容"), QStringList({"张 二", "张 一", "李", "王 今天"}));

        // Both bounds are included, so a range of a single day finds that day. From 2024-5-1 to
        // 2024-5-9 finds only 2024-5-7, as every date written with 05 sorts below the lower bound.
        const struct {
            const char *from, *to;
            QStringList texts;
        } ranges[] = {
            {"2024-05-07", "2024-05-07", {"王 今天"}},
            {"2024-05-02", "2024-05-06", {}},
            {"2024-05-07", "2024-04-07", {}}, // reversed: nothing lies between
            {"2024-5-1", "2024-5-9", {"王 无零"}},
        };
        for (const auto& r : ranges) {
            SCOPED_TRACE(r.from);
            query(w, true, r.from, r.to);
            EXPECT_EQ(shown(*w.DBGrid1, "拜访内容"), r.texts);
            EXPECT_EQ(w.Label1->text(), "拜访记录：" + QString::number(r.texts.size()));
        }
        query(w, false, "2024-05-07", "2024-04-07"); // unticked, the range is not applied
        EXPECT_EQ(w.Label1->text(), "拜访记录：6");
    });
    EXPECT_EQ(modalCaptions, std::vector<QString>{"拜访记录"});
}

TEST_F(AllCards, AnniversariesByMonthDayWrappingPastTheYearEnd)
{
    // The year plays no part in the order: 1990-12-25 comes last and 2000-01-02 stands near the
    // top. Three records share 01-02, so name and then age of the record decide among them.
    addAnniversary(zhang, "1990-12-25", "张 圣诞");
    addAnniversary(zhang, "2000-01-02", "张 新");
    addAnniversary(zhang, "1980-01-02", "张 旧"); // recorded later, listed first
    addAnniversary(li, "1985-01-02", "李");
    addAnniversary(wang, "1996-02-29", "王 闰日");
    addAnniversary(wang, "1970-06-15", "王 六月");
    addAnniversary(li, "1999-01-03", "已注销", "是");
    addAnniversary(gone, "1999-01-04", "删除的名片");
    deleteCard(gone);
    start();

    fromCounter<TfrmJNRV>(frmMain->Label2, [&](TfrmJNRV& w) {
        EXPECT_EQ(frmJNRV, &w);
        EXPECT_EQ(headings(*w.DBGrid1), QStringList({"纪念日期", "姓名", "性别", "纪念说明", "myID"}));
        EXPECT_EQ(w.DBGrid1->ColumnWidth(3), 440);
        EXPECT_FALSE(w.DBGrid1->ColumnVisible(4));
        EXPECT_EQ(w.CheckBox1->text(), "纪念日期");
        EXPECT_EQ(shown(*w.DBGrid1, "纪念说明"),
                  QStringList({"张 旧", "张 新", "李", "王 闰日", "王 六月", "张 圣诞"}));
        EXPECT_EQ(shown(*w.DBGrid1, "姓名"), QStringList({"张三", "张三", "李四", "王五", "王五", "张三"}));
        EXPECT_EQ(shown(*w.DBGrid1, "myID")[2], QString::number(li));
        EXPECT_EQ(w.Label1->text(), "拜访记录：6");

        // When the start is greater than the end, a day matches if it is at or after the start or
        // at or before the end. 12-26 to 06-15 thus takes in the January days, 02-29 and 06-15 but
        // leaves out 12-25. 02-29 is compared as text, so it needs no leap year.
        const struct {
            const char *from, *to;
            QStringList texts;
        } ranges[] = {
            {"12-25", "01-07", {"张 旧", "张 新", "李", "张 圣诞"}}, // early January first, by month-day text
            {"01-02", "01-02", {"张 旧", "张 新", "李"}},
            {"02-28", "03-01", {"王 闰日"}},
            {"06-16", "12-24", {}},
            {"12-26", "06-15", {"张 旧", "张 新", "李", "王 闰日", "王 六月"}},
        };
        for (const auto& r : ranges) {
            SCOPED_TRACE(r.from);
            query(w, true, r.from, r.to);
            EXPECT_EQ(shown(*w.DBGrid1, "纪念说明"), r.texts);
            EXPECT_EQ(w.Label1->text(), "拜访记录：" + QString::number(r.texts.size()));
        }
    });
    EXPECT_EQ(modalCaptions, std::vector<QString>{"纪念日记录"});
}

TEST_F(AllCards, ACounterPressedAndReleasedElsewhereOpensNothing)
{
    start();
    for (QLabel* counter : {frmMain->Label5, frmMain->Label2}) {
        QTest::mousePress(counter, Qt::LeftButton);
        // The release lands 40 pixels to the right of the label, outside it, so the press must not
        // count as a click.
        QTest::mouseRelease(counter, Qt::LeftButton, {}, QPoint(counter->width() + 40, counter->height() / 2));
    }
    EXPECT_TRUE(modalCaptions.empty());
}

TEST_F(AllCards, ARowOpensItsCardAndAnEmptyListOpensNothing)
{
    addVisit(li, "2024-05-01", "李");
    addAnniversary(li, "1990-06-01");
    start();
    // The menu item and the double click have to lead to the same card; the handler of the double
    // click is called directly, without a mouse event.
    const std::function<void(AllCardsForm&)> ways[] = {[](AllCardsForm& w) { w.V1->trigger(); },
                                                       [](AllCardsForm& w) { w.DBGrid1->OnDblClick(); }};
    for (QLabel* counter : {frmMain->Label5, frmMain->Label2}) {
        for (const auto& way : ways) {
            // Cleared on each of the four rounds, so the count of two below means the list and one
            // card window.
            modalCaptions.clear();
            QString opened;
            onNextModal([&](QDialog& dialog) {
                auto& w = dynamic_cast<AllCardsForm&>(dialog);
                // Registered inside the list's script and before way runs, because way returns
                // only after the card window has closed. The id is noted while that window is
                // open.
                onNextModal([&](QDialog& editor) { opened = dynamic_cast<TfrmD_D&>(editor).myCardID; });
                way(w);
                EXPECT_EQ(frmD_D->parent(), &w);
                EXPECT_EQ(frmD_D->EditB1->Text(), "李四");
            });
            QTest::mouseClick(counter, Qt::LeftButton);
            ASSERT_EQ(modalCaptions.size(), 2u);
            EXPECT_EQ(modalCaptions[1], "查看 名片");
            EXPECT_EQ(opened, QString::number(li));
        }
    }

    // A list that could not be read shows nothing, and nothing opens from it either.
    for (QLabel* counter : {frmMain->Label5, frmMain->Label2}) {
        clearPrompts();
        onNextModal([&](QDialog& dialog) {
            auto& w = dynamic_cast<AllCardsForm&>(dialog);
            // Renaming the table makes the query fail. It is renamed back before the first ASSERT,
            // which could leave the script early and spoil the steps that follow.
            exec("ALTER TABLE D_B RENAME TO D_B_gone");
            QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
            exec("ALTER TABLE D_B_gone RENAME TO D_B");
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts[0].kind, ui::Prompt::Error);
            // The count must stay at one: the error of the query is the only prompt, and V1 adds
            // none for a list without rows.
            w.V1->trigger();
            EXPECT_EQ(prompts.size(), 1u) << promptTexts().join('\n').toStdString();
        });
        QTest::mouseClick(counter, Qt::LeftButton);
    }
    // Drops the errors provoked above, so that the last check sees only what the empty lists
    // cause.
    clearPrompts();

    // This card owns the only visit and the only anniversary, so deleting it empties both lists.
    deleteCard(li);
    for (QLabel* counter : {frmMain->Label5, frmMain->Label2}) {
        modalCaptions.clear();
        onNextModal([&](QDialog& dialog) {
            auto& w = dynamic_cast<AllCardsForm&>(dialog);
            EXPECT_EQ(w.Label1->text(), "拜访记录：0");
            for (const auto& way : ways)
                way(w);
        });
        QTest::mouseClick(counter, Qt::LeftButton);
        // Only the list itself has opened, although both ways were tried on it.
        EXPECT_EQ(modalCaptions.size(), 1u);
    }
    EXPECT_TRUE(prompts.empty()) << promptTexts().join('\n').toStdString();
}

// The five list grids share the card list's look: stripes by record number, the current cell
// spared, and heading clicks that sort ascending, then descending, marking one heading.
TEST_F(AllCards, EveryHistoryGridIsStripedAndSortsByItsHeadings)
{
    // The texts run against the dates, so in a list ordered by date the first ascending click
    // visibly swaps the rows.
    addVisit(zhang, "2024-05-01", "b");
    addVisit(zhang, "2024-05-02", "a");
    addAnniversary(zhang, "1990-05-01", "b");
    addAnniversary(zhang, "1991-05-02", "a");
    start();
    const struct {
        const char* window;
        std::function<void()> open;
        const char* heading;
    } windows[] = {
        {"visits", [] { QTest::mouseClick(frmMain->SpeedButton8, Qt::LeftButton); }, "拜访内容"},
        {"anniversaries", [] { QTest::mouseClick(frmMain->SpeedButton9, Qt::LeftButton); }, "纪念说明"},
        {"all visits", [] { QTest::mouseClick(frmMain->Label5, Qt::LeftButton); }, "拜访内容"},
        {"all anniversaries", [] { QTest::mouseClick(frmMain->Label2, Qt::LeftButton); }, "纪念说明"},
    };
    const QColor plain = QApplication::palette().color(QPalette::WindowText);
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window);
        // Shows that the script ran; otherwise a window that failed to open would pass without a
        // single check.
        bool ran = false;
        onNextModal([&](QDialog& dialog) {
            ran = true;
            auto* grid = dialog.findChild<TDBGrid*>();
            ASSERT_TRUE(grid);
            // The current cell belongs to the same odd record as the first, so only its two flags
            // can spare it the stripe.
            TGridCell odd{{}, 1, 1, false, false, {}}, even{{}, 1, 2, false, false, {}},
                current{{}, 1, 1, true, true, {}};
            for (TGridCell* cell : {&odd, &even, &current})
                grid->OnDrawColumnCell(*cell);
            EXPECT_EQ(odd.brush, QColor(191, 255, 223));
            EXPECT_EQ(even.brush, QApplication::palette().color(QPalette::ToolTipBase));
            // A colour that was never set is invalid, which shows that the handler left this cell
            // alone.
            EXPECT_FALSE(current.brush.isValid());

            const int column = gridColumn(*grid, w.heading);
            const struct {
                QStringList texts;
                // The third click on the same heading returns to ascending order and red, so the
                // direction alternates instead of stopping at descending.
                QColor colour;
            } clicks[] = {{{"a", "b"}, Qt::red}, {{"b", "a"}, Qt::blue}, {{"a", "b"}, Qt::red}};
            for (const auto& c : clicks) {
                clickHeading(*grid, column);
                EXPECT_EQ(shown(*grid, w.heading), c.texts);
                EXPECT_EQ(grid->TitleColor(column), c.colour);
                EXPECT_TRUE(grid->TitleBold(column));
            }
            // Column 0 is not the one clicked in these windows, so its heading must have kept the
            // normal colour and weight.
            EXPECT_EQ(grid->TitleColor(0), plain);
            EXPECT_FALSE(grid->TitleBold(0));
        });
        w.open();
        EXPECT_TRUE(ran);
    }
}
