#pragma once
#include <QString>

#include "platform/ui/TForm.h"
#include "register/CardFields.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TADOQuery;
class TDBLookupComboBox;
class TEdit;
class TImage;

// The card editor: adds a card ("0"), or changes the card myCardID, with its photo.
class TfrmD_D : public TForm {
    Q_OBJECT
public:
    explicit TfrmD_D(QWidget* owner);

    QString myCardID = QStringLiteral("0");
    QString myPicFile; // the photo chosen in this window, empty when none
    QString myPicDest; // where the save copies it: Photo/<ID>.jpg

    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QGroupBox* GroupBox4;

    TDBLookupComboBox* DBLookupComboBox1; // category
    TDBLookupComboBox* DBLookupComboBox2; // sex
    TDBLookupComboBox* DBLookupComboBox3; // province
    TEdit* EditB1;
    TEdit* EditB2;
    TEdit* EditB3;
    TEdit* EditB4;
    TEdit* EditB5;
    TEdit* EditB6;
    TEdit* EditB7;
    TEdit* EditB8;
    TEdit* EditD1;
    TEdit* EditD2;
    TEdit* EditD3;
    TEdit* EditD4;
    TEdit* EditD5;
    TEdit* EditD6;
    TEdit* EditD7;
    TEdit* EditD8;
    TEdit* EditD9;
    TEdit* EditF1;
    TEdit* EditF2;
    TEdit* EditF3;
    TEdit* EditF4;

    QLabel* Label25;
    QLabel* Label26;
    TImage* Image1;
    QPushButton* Button1; // 选择照片
    QPushButton* BitBtn1; // 保存
    QPushButton* BitBtn2; // 退出

    TADOQuery* ADOQuery1; // reads: defaults, the card, the duplicate test
    TADOQuery* ADOQuery2; // writes: insert and update

    void myNew();
    void myLoad();
    // Makes <path>_YS.jpg, width × height, from the JPEG at path; never replaces an existing one.
    void myImage_YS(const QString& path, int width, int height);

    void BitBtn1Click();
    void Button1Click();
    void Image1Click();

    // The 24 card fields in tab order; drives building, loading and saving.
    static const CardField<TfrmD_D> (&kInputs)[24];

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void buildWindow();
    QString myStorePhoto();
    void showPicture(const QString& path);
};

extern TfrmD_D* frmD_D;
