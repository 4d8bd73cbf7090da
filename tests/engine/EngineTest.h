/*
 * Gives database tests a fixture with one connection and one shared query, and helpers that turn
 * results and failures into strings, so a test compares a single text instead of walking rows.
 * SetUp must run first, as it points the connection at the test's file and the query at the
 * connection. After that, open leaves its result loaded in the shared query for further checks,
 * while execute works through a query of its own and leaves that result in place.
 */
#pragma once
#include <QStringList>

#include "platform/db/EDatabaseError.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "support/VorlixTest.h"

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so a failed comparison shows readable text
// in quotes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A connection to the test's prepared database, as the data module configures it.
inline QString connectionText(const QString& dataSource, const QString& password = QStringLiteral("qzk408"))
{
    return QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;user ID=Admin;Data Source=") + dataSource +
           QStringLiteral(";Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:System database=\"\";"
                          "Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=\"") +
           password +
           QStringLiteral("\";Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;"
                          "Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"
                          "Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;"
                          "Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't Copy Locale on Compact=False;"
                          "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False");
}

class EngineTest : public VorlixTest {
protected:
    void SetUp() override
    {
        VorlixTest::SetUp();
        connection.ConnectionString = connectionText(dbPath());
        query.Connection = &connection;
    }

    // Runs a statement that returns rows; the rows as "a,b|c,d" in their present order.
    QString open(const QString& sql, const QVariantList& params = {})
    {
        query.setSQL(sql);
        query.Parameters = params;
        query.Open();
        return rows(query);
    }
    void execute(const QString& sql, const QVariantList& params = {})
    {
        TADOQuery q("ExecQuery");
        q.Connection = &connection;
        q.setSQL(sql);
        q.Parameters = params;
        q.ExecSQL();
    }
    // Moves the cursor of q and leaves it at Eof. No rows and one row with a single empty cell
    // both give an empty string.
    static QString rows(TADOQuery& q)
    {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (int c = 0; c < q.FieldCount(); ++c)
                cells << q.Fields(c).AsString();
            out << cells.join(',');
        }
        return out.join('|');
    }

    // Declared before query so that it is destroyed after it: query holds a pointer to it.
    TADOConnection connection{"ADOConnection1"};
    TADOQuery query{"ADOQuery1"};
};

// The message of the EDatabaseError that f throws; empty when it throws none.
template <typename F> QString errorOf(F&& f)
{
    try {
        f();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QString();
}
