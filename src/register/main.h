#pragma once
#include <QString>

#include "platform/ui/TForm.h"
#include "register/CardWhere.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;
class QWidget;
class TADOQuery;
class TDataSource;
class TDBGrid;
class TDBLookupComboBox;
class TEdit;
struct TGridCell;

// The main window: the card list with its quick search and counters, and the commands on the
// selected card.
class TfrmMain : public TForm {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* owner = nullptr);

    // The card list's extra condition; the quick search and the more-conditions dialog replace it.
    CardWhere myWhere;
    // Rebuilds the layout, the list, the widths and the three counters.
    void myRef();

    QWidget* Panel1;
    QWidget* Panel2;
    QWidget* Panel3;
    QWidget* Panel4;

    QToolButton* SpeedButton1;  // 新增名片
    QToolButton* SpeedButton2;  // 修改名片
    QToolButton* SpeedButton3;  // 删除名片
    QToolButton* SpeedButton4;  // 上一条
    QToolButton* SpeedButton5;  // 下一条
    QToolButton* SpeedButton6;  // 修改密码
    QToolButton* SpeedButton7;  // 导入名片
    QToolButton* SpeedButton8;  // 拜访记录
    QToolButton* SpeedButton9;  // 纪念日记录
    QToolButton* SpeedButton10; // 短信群发
    QToolButton* SpeedButton11; // 短信设置
    QToolButton* SpeedButton12; // 关于我们

    QGroupBox* GroupBox1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QCheckBox* CheckBox5;
    TEdit* Edit1;
    TEdit* Edit2;
    TEdit* Edit3;
    QLabel* Label3;
    TDBLookupComboBox* DBLookupComboBox1;
    TDBLookupComboBox* DBLookupComboBox2;
    TDBLookupComboBox* DBLookupComboBox3;

    QPushButton* Button1; // 更多条件
    QPushButton* Button2; // 设置分类
    QPushButton* Button3; // 设置默认项
    QPushButton* Button4; // 设置显示项
    QPushButton* Button5; // 设置顺序
    QPushButton* BitBtn1; // 查询
    QPushButton* BitBtn2; // Excel
    QPushButton* BitBtn3; // 退出

    TDBGrid* DBGrid1;
    QMenu* PopupMenu1;
    QAction* N1;
    QAction* B1;
    QAction* T1;
    QAction* N4;
    QAction* I1;
    QAction* N2;
    QAction* N5;
    QAction* N3;
    QAction* N6;
    QAction* N7;
    QAction* N8;

    QLabel* Label1; // 名片数量
    QLabel* Label5; // 拜访次数
    QLabel* Label2; // 纪念日数
    QLabel* Label4; // credits

    TADOQuery* ADOQuery1; // the card list
    TDataSource* DataSource1;
    TADOQuery* ADOQuery3; // the counters
    TADOQuery* ADOQuery4; // the shown columns
    TADOQuery* ADOQuery7; // one card's name, sex and mobile

    // Quick search and its ticking.
    void BitBtn1Click();
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void DBLookupComboBox1Click();
    void DBLookupComboBox2Click();
    void DBLookupComboBox3Click();

    // Grid striping and heading sort.
    void DBGrid1DrawColumnCell(TGridCell& cell);
    void DBGrid1TitleClick(int column);

    // Commands.
    void SpeedButton1Click();  // new card
    void SpeedButton2Click();  // edit card
    void SpeedButton3Click();  // delete card
    void SpeedButton4Click();  // previous row
    void SpeedButton5Click();  // next row
    void SpeedButton6Click();  // password change
    void SpeedButton8Click();  // visits of the selected card
    void T1Click();            // anniversaries of the selected card
    void N7Click();            // view photo
    void N8Click();            // photo list
    void SpeedButton12Click(); // about
    void Label4Click();        // credits

    // Openers of the search and list settings.
    void Button1Click(); // more search conditions
    void Button2Click(); // categories
    void Button3Click(); // defaults of a new card
    void Button4Click(); // visible columns
    void Button5Click(); // column order

    // Export of the card list.
    void BitBtn2Click();

    // SMS.
    void SpeedButton10Click(); // bulk SMS: refills D_SMS2 from the list, then opens the window
    void SpeedButton11Click(); // SMS account

    // Contact history: the two counters open the lists of all cards; the first showing reminds
    // of the week's anniversaries and reads the SMS account.
    void Label5Click(); // visits of all cards
    void Label2Click(); // anniversaries of all cards
    TADOQuery* ADOQuery5; // the week's anniversaries
    TADOQuery* ADOQuery6; // the SMS account

    // Spreadsheet import.
    void I1Click(); // SpeedButton7, I1

protected:
    void FormCreate() override;
    bool FormCloseQuery() override;
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
};

extern TfrmMain* frmMain;
