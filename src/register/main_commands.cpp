#include <QGroupBox>
#include <QLabel>

#include "core/CPass.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/dm.h"
#include "history/JNR.h"
#include "history/JNRV.h"
#include "history/ListExport.h"
#include "history/ListV.h"
#include "history/list.h"
#include "platform/db/TADOQuery.h"
#include "platform/seams.h"
#include "platform/ui/Messages.h"
#include "register/D_D.h"
#include "register/DType.h"
#include "register/M_Q.h"
#include "register/MRX.h"
#include "register/PhotoStore.h"
#include "register/Pic_L.h"
#include "register/Pic_V.h"
#include "register/SX.h"
#include "register/XS.h"

#include "register/indata.h"
#include "register/main.h"
#include "sms/SMS1.h"
#include "sms/SMS2.h"

// The commands of the main window on the selected card, the current row of ADOQuery1.

namespace {
// The card a history window of one card opens for, and its name: both read before any window
// exists, so that a hidden name column leaves none behind.
std::pair<QString, QString> cardAndName(const TADOQuery& list)
{
    return {list.FieldByName("ID").AsString(), list.FieldByName("姓名").AsString()};
}

// A history window of one card gets its three captions and the card's ID, then shows.
void showForCard(CardHistoryForm& form, const QString& id, const QString& caption)
{
    form.setCaption(caption);
    form.GroupBox1->setTitle(caption);
    form.GroupBox2->setTitle(caption);
    form.Lab_ID->setText(id);
    form.ShowModal();
}
} // namespace

void TfrmMain::SpeedButton1Click()
{
    frmD_D = new TfrmD_D(this);
    frmD_D->setCaption(QStringLiteral("新增 名片"));
    frmD_D->myCardID = QStringLiteral("0");
    frmD_D->ShowModal();
}

void TfrmMain::SpeedButton2Click()
{
    if (ADOQuery1->IsEmpty()) return;
    frmD_D = new TfrmD_D(this);
    frmD_D->setCaption(QStringLiteral("修改 名片"));
    frmD_D->myCardID = ADOQuery1->FieldByName("ID").AsString();
    frmD_D->ShowModal();
}

void TfrmMain::SpeedButton3Click()
{
    if (ADOQuery1->IsEmpty()) return;
    const QString id = ADOQuery1->FieldByName("ID").AsString();
    const int answer = ui::MessageBox(this, QStringLiteral("确认要删除名片信息吗？该删除将不可恢复！"),
                                      QStringLiteral("删除名片"), ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
    if (answer != ui::IDYES) return;
    // The card is marked last, so a failure on the way leaves it in the list to be deleted again.
    const QString deleted = QStringLiteral("是");
    frmDM->myESQL("UPDATE DJNR SET theDel = ? WHERE DID = ?", {deleted, id.toLongLong()});
    frmDM->myESQL("UPDATE DList SET theDel = ? WHERE DID = ?", {deleted, id.toLongLong()});
    frmDM->myESQL("UPDATE D_B SET theDel = ? WHERE ID = ?", {deleted, id.toLongLong()});
    myRef();
}

// At either end the cursor stays where it is.
void TfrmMain::SpeedButton4Click() { ADOQuery1->Prior(); }
void TfrmMain::SpeedButton5Click() { ADOQuery1->Next(); }

void TfrmMain::SpeedButton6Click()
{
    frmCPass = new TfrmCPass(this);
    frmCPass->ShowModal();
}

void TfrmMain::SpeedButton8Click()
{
    if (ADOQuery1->IsEmpty()) return;
    const auto [id, name] = cardAndName(*ADOQuery1);
    frmList = new TfrmList(this);
    showForCard(*frmList, id, name + " 拜访记录");
}

void TfrmMain::T1Click()
{
    if (ADOQuery1->IsEmpty()) return;
    const auto [id, name] = cardAndName(*ADOQuery1);
    frmJNR = new TfrmJNR(this);
    showForCard(*frmJNR, id, name + " 纪念日");
}

void TfrmMain::N7Click()
{
    if (ADOQuery1->IsEmpty()) return;
    // Read before the viewer exists, so a hidden column leaves no window behind.
    const QString caption =
        ADOQuery1->FieldByName("分类").AsString() + " " + ADOQuery1->FieldByName("姓名").AsString();
    const QString id = ADOQuery1->FieldByName("ID").AsString();
    frmPic_V = new TfrmPic_V(this);
    frmPic_V->setCaption(caption);
    frmPic_V->myFileName = photostore::photoPath(id);
    frmPic_V->ShowModal();
}

void TfrmMain::N8Click()
{
    if (ADOQuery1->IsEmpty()) return;
    frmPic_L = new TfrmPic_L(this);
    frmPic_L->myWhere = myWhere;
    frmPic_L->ShowModal();
}

void TfrmMain::SpeedButton12Click() { seams::openUrl(homeAddress()); }
void TfrmMain::Label4Click() { seams::openUrl(homeAddress() + "/"); }

// Openers of the search and list settings: each opening is a fresh dialog, which refreshes the
// list itself when it changes what the list shows.
void TfrmMain::Button1Click()
{
    frmM_Q = new TfrmM_Q(this);
    frmM_Q->ShowModal();
}

void TfrmMain::Button2Click()
{
    frmDType = new TfrmDType(this);
    frmDType->ShowModal();
}

void TfrmMain::Button3Click()
{
    frmMRX = new TfrmMRX(this);
    frmMRX->ShowModal();
}

void TfrmMain::Button4Click()
{
    frmXS = new TfrmXS(this);
    frmXS->ShowModal();
}

void TfrmMain::Button5Click()
{
    frmSX = new TfrmSX(this);
    frmSX->ShowModal();
}

// The card list as the grid shows it, with the headings and widths of the shown columns.
void TfrmMain::BitBtn2Click() { exportList(ListExport::Cards, *ADOQuery1, QString(), ADOQuery4); }

void TfrmMain::SpeedButton10Click()
{
    frmSMS2 = new TfrmSMS2(this);
    frmDM->myESQL("DELETE FROM D_SMS2 ");
    // Name, sex and mobile come from the card itself, whatever columns the list shows; the walk
    // leaves the list on its last row.
    ADOQuery7->Connection = frmDM->ADOConnection1;
    for (ADOQuery1->First(); !ADOQuery1->Eof(); ADOQuery1->Next()) {
        ADOQuery7->Close();
        ADOQuery7->setSQL("SELECT BName, BSex, BMob FROM D_B WHERE ID = ?");
        ADOQuery7->Parameters = {ADOQuery1->FieldByName("ID").Value()};
        ADOQuery7->Open();
        const QString mobile = ADOQuery7->FieldByName("BMob").AsString();
        if (mobile.isEmpty()) continue;
        frmDM->myESQL("INSERT INTO D_SMS2 (F1, F2, F3) VALUES (?, ?, ?)",
                      {ADOQuery7->FieldByName("BName").AsString(), ADOQuery7->FieldByName("BSex").AsString(), mobile});
    }
    frmSMS2->ShowModal();
}

void TfrmMain::SpeedButton11Click()
{
    frmSMS1 = new TfrmSMS1(this);
    frmSMS1->ShowModal();
}

void TfrmMain::Label5Click()
{
    frmListV = new TfrmListV(this);
    frmListV->ShowModal();
}

void TfrmMain::Label2Click()
{
    frmJNRV = new TfrmJNRV(this);
    frmJNRV->ShowModal();
}

void TfrmMain::I1Click()
{
    frmInData = new TfrmInData(this);
    frmInData->ShowModal();
}
