#pragma once
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/ui/TDataSource.h"
#include "support/VorlixTest.h"

// A query on the test's database behind a data source, for the data-bound controls.
class SourceTest : public VorlixTest {
protected:
    void SetUp() override
    {
        VorlixTest::SetUp();
        connection.ConnectionString = dbConnectionText();
        query.Connection = &connection;
        source.setDataSet(&query);
    }

    // Reopens the query on another statement.
    void reopen(const QString& sql)
    {
        query.Close();
        query.setSQL(sql);
        query.Open();
    }

    TADOConnection connection{"ADOConnection1"};
    TADOQuery query{"ADOQuery1"};
    TDataSource source;
};
