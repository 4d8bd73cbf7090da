#pragma once
#include <QObject>
#include <QString>
#include <QVariantList>

#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/ui/TDataSource.h"

class TDBLookupComboBox;

// The data module: the one connection every window's statements run on, the workbook connection
// of the import, and the shared query helpers.
class TfrmDM : public QObject {
    Q_OBJECT
public:
    explicit TfrmDM(QObject* parent = nullptr);

    TADOConnection* ADOConnection1;
    TADOConnection* ExcelADOCon;
    TADOQuery* ADOQuery1; // DBComType
    TADOQuery* ADOQuery2; // DBComSex
    TADOQuery* ADOQuery3; // DBComP
    TADOQuery* ADOQuery4; // DBComSMS1
    TDataSource* DataSource1;
    TDataSource* DataSource2;
    TDataSource* DataSource3;
    TDataSource* DataSource4;
    TADOQuery* ADOQ_ID;
    TADOQuery* ADOQ_ESQL;

    void DBComType(TDBLookupComboBox* box);
    void DBComSex(TDBLookupComboBox* box);
    void DBComP(TDBLookupComboBox* box);
    void DBComSMS1(TDBLookupComboBox* box);
    QString myRetID();
    void myESQL(const QString& sql, const QVariantList& params = {});
};

extern TfrmDM* frmDM;
