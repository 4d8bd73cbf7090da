#pragma once
#include <QString>

#include "platform/ui/TForm.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TADOQuery;
class TDataSource;
class TDBGrid;

// One column of the import: its title in the workbook, its D_B column and its byte limit.
struct ImportColumn {
    const char* title;
    const char* column;
    int maxBytes;
};

// The spreadsheet import: opens a workbook's Sheet1, shows it, and adds its rows as cards.
class TfrmInData : public TForm {
    Q_OBJECT
public:
    explicit TfrmInData(QWidget* owner);

    static const ImportColumn kColumns[24];

    // The file chooser with its one filter.
    struct OpenDialog {
        QString Filter;
        QString FileName;
        bool Execute(QWidget* parent);
    } OpenDialog1;

    QGroupBox* GroupBox1; // 打开EXCEL文件
    QLabel* Label1;
    QPushButton* Button1; // 打开
    QGroupBox* GroupBox2; // EXCEL数据, later with the row count
    TDBGrid* DBGrid1;
    QLabel* Label2;
    QPushButton* BitBtn1; // 导入
    QPushButton* BitBtn2; // 退出

    TADOQuery* ADOQuery1; // the opened worksheet
    TDataSource* DataSource1;
    TADOQuery* ADOQuery2; // the duplicate test

    void Button1Click();
    void BitBtn1Click();
};

extern TfrmInData* frmInData;
