/*
 * Exercises the query class against a real database, from the SQL text down to the rows and
 * signals that come back. SetUp fills a few tables with a small fixed set of rows, and the tests
 * rely on the keys those rows receive. Most checks go through open, execute and errorOf, so
 * results and failures are compared as exact texts; the others drive the shared query directly to
 * look at its cursor, fields, sort order and signals. Within several tests the steps build on each
 * other, so their order matters.
 */
#include <QSignalSpy>

#include "EngineTest.h"

namespace {

// The cards get the IDs 1 to 4 in the order listed, and the DID values in the other tables refer
// to them. Adding, removing or reordering a card changes expected results throughout the tests
// below.
class QueryTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Emptied so that tests can count this table's rows from zero.
        execute("DELETE FROM D_Type");
        const char* cards[][5] = {
            // theDate, theType, BName, BSex, theDel
            {"2024-01-05", "客户", "张三", "男", "否"},
            {"2024-03-31", "朋友", "李四", "女", "否"},
            {"2024-04-01", "客户", "王五", "男", "是"},
            {"2024-05-07", "同事", "张三丰", "男", "否"},
        };
        for (const auto& c : cards)
            execute("INSERT INTO D_B (theDate, theType, BName, BSex, theDel) VALUES (?, ?, ?, ?, ?)",
                    {QString::fromUtf8(c[0]), QString::fromUtf8(c[1]), QString::fromUtf8(c[2]), QString::fromUtf8(c[3]),
                     QString::fromUtf8(c[4])});
        execute(
            "INSERT INTO DList (DID, LDate, LType, LMemo, theDel) VALUES (1, '2024-02-01', '拜访', '初次见面', '否')");
        execute(
            "INSERT INTO DList (DID, LDate, LType, LMemo, theDel) VALUES (2, '2024-01-15', '电话', '约时间', '否')");
        // Marked '是' in theDel, so queries that filter on '否' must leave it out although it
        // belongs to card 1.
        execute("INSERT INTO DList (DID, LDate, LType, LMemo, theDel) VALUES (1, '2024-03-01', '拜访', '作废', '是')");
        execute("INSERT INTO DJNR (DID, JDate, JMemo, theDel) VALUES (1, '1980-05-07', '生日', '否')");
        execute("INSERT INTO DJNR (DID, JDate, JMemo, theDel) VALUES (2, '2010-12-28', '结婚纪念日', '否')");
        execute("INSERT INTO DJNR (DID, JDate, JMemo, theDel) VALUES (4, '1975-05-20', '生日', '否')");
    }
};

// Each statement goes through the whole path of translation, binding, execution and reading, so a
// row fails when any one of these steps breaks its form.
TEST_F(QueryTest, AcceptsEveryStatementFormTheWindowsRun)
{
    // Mid counts from 1: Mid('1980-05-07',6,5) is '05-07'. The range 05-01 to 05-31 therefore
    // keeps two of the three dates, whatever their year, and drops '12-28'. A start beyond the end
    // of the text, as in Mid(BName,9,1), gives an empty text.
    const struct {
        const char* sql;
        // Values are bound by position, also for named placeholders: in the last case :a takes the
        // first value and ? the second.
        QVariantList params;
        const char* rows;
    } kCases[] = {
        {"select theName from D_Sex", {}, "男|女"},
        {"SELECT TOP 1 ID FROM D_B ORDER BY ID DESC ", {}, "4"},
        {"select * from D_Mr", {}, ",男,"},
        {"sElEcT bname FrOm d_b wHeRe id = ?", {2}, "李四"},
        {"SELECT ID AS 序号, BName AS 姓名 FROM D_B WHERE theDel='否' ORDER BY ID", {}, "1,张三|2,李四|4,张三丰"},
        {"SELECT BName FROM D_B WHERE BName LIKE ? AND theDel = ? ORDER BY ID", {"%张%", "否"}, "张三|张三丰"},
        {"SELECT BName FROM D_B WHERE BName LIKE '张%' AND BName <> '张三'", {}, "张三丰"},
        {"SELECT BName FROM D_B WHERE theDate BETWEEN ? AND ? ORDER BY theDate",
         {"2024-01-01", "2024-03-31"},
         "张三|李四"},
        {"SELECT BName FROM D_B WHERE (theType = '客户' OR theType = '同事') AND theDel = '否' ORDER BY ID DESC",
         {},
         "张三丰|张三"},
        {"SELECT BName FROM D_B WHERE theDate >= '2024-03-31' AND theDate < '2024-05-07' ORDER BY ID", {}, "李四|王五"},
        {"SELECT BName FROM D_B WHERE ID IN (SELECT DID FROM DList WHERE theDel='否') ORDER BY BName", {}, "张三|李四"},
        {"SELECT BName FROM D_B WHERE ID IN (SELECT TOP 2 ID FROM D_B ORDER BY ID DESC) ORDER BY ID",
         {},
         "王五|张三丰"},
        {"SELECT DList.LDate, D_B.BName AS 姓名 FROM DList INNER JOIN D_B ON DList.DID = D_B.ID "
         "WHERE DList.theDel='否' ORDER BY DList.LDate",
         {},
         "2024-01-15,李四|2024-02-01,张三"},
        {"SELECT Mid(JDate,6,5) AS 月日, JMemo FROM DJNR WHERE Mid(JDate,6,5) BETWEEN ? AND ? ORDER BY Mid(JDate,6,5)",
         {"05-01", "05-31"},
         "05-07,生日|05-20,生日"},
        {"SELECT JMemo FROM DJNR ORDER BY Mid(JDate,6,5) DESC, ID", {}, "结婚纪念日|生日|生日"},
        {"SELECT Mid(BName,2), Mid(BName,2,1), Mid(BName,9,1) FROM D_B WHERE ID = 4", {}, "三丰,三,"},
        {"SELECT theName FROM D_XS WHERE theXS = True AND ID < 4 ORDER BY ID", {}, "theType|BName|BSex"},
        {"SELECT COUNT(*) AS 数量 FROM D_B WHERE theDel = '否'", {}, "3"},
        {"SELECT BName, ID FROM D_B WHERE ID = :ID AND BName = :BName", {1, "张三"}, "张三,1"},
        {"SELECT BName FROM D_B WHERE BName = :a OR BName = ? ORDER BY ID", {"李四", "王五"}, "李四|王五"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sql);
        QString result;
        // Catching the error here reports it for this statement and lets the loop go on to the
        // next.
        EXPECT_EQ(errorOf([&] { result = open(QString::fromUtf8(c.sql), c.params); }), "");
        EXPECT_EQ(result, QString::fromUtf8(c.rows));
    }
}

// Covers statements that change data, each followed by a query that shows the effect.
TEST_F(QueryTest, ChangesRowsWithInsertUpdateAndDelete)
{
    // The rows run in order on one database and build on each other. The update to False clears
    // all 25 rows of D_XS, which is why setting ID 2 afterwards leaves BName as the single match.
    // BEGIN, the insert and ROLLBACK also belong together: the count goes from 0 to 1 and back to
    // 0.
    const struct {
        const char* sql;
        QVariantList params;
        const char* check;
        const char* after;
    } kCases[] = {
        {"INSERT INTO D_SMS2 (F1, F2, F3) VALUES (?, ?, ?)",
         {"张三", "男", "13800000001"},
         "select F1||F3 from D_SMS2",
         "张三13800000001"},
        {"insert into D_SMS2 (F1, F2, F3) values (:F1, :F2, :F3)",
         {"李四", "女", "13900000002"},
         "select count(*) from D_SMS2",
         "2"},
        {"UPDATE D_SMS2 SET F2 = ? WHERE F1 = ?", {"", "李四"}, "select F2 from D_SMS2 order by ID", "男|"},
        {"update D_XS set theXS = False", {}, "select count(*) from D_XS where theXS = 0", "25"},
        {"UPDATE D_XS SET theXS = 1 WHERE ID = ?", {2}, "select theName from D_XS where theXS = True", "BName"},
        {"Delete * from D_SMS2 where F1 = ?", {"张三"}, "select F1 from D_SMS2", "李四"},
        {"Delete *from D_SMS2 where F1 = ?", {"无此人"}, "select F1 from D_SMS2", "李四"},
        {"delete * from D_SMS2", {}, "select count(*) from D_SMS2", "0"},
        {"DELETE FROM D_Type", {}, "select count(*) from D_Type", "0"},
        {"BEGIN", {}, "select count(*) from D_Type", "0"},
        {"INSERT INTO D_Type (theName) VALUES (?)", {"供应商"}, "select count(*) from D_Type", "1"},
        {"ROLLBACK", {}, "select count(*) from D_Type", "0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sql);
        // Each call to execute creates a new query object, yet the transaction spans several calls
        // because it belongs to the shared connection.
        EXPECT_EQ(errorOf([&] { execute(QString::fromUtf8(c.sql), c.params); }), "");
        EXPECT_EQ(open(QString::fromUtf8(c.check)), QString::fromUtf8(c.after));
    }
}

// SQLite may give a removed highest key to the next row unless the table is declared to prevent
// it. Records in other tables refer to a card by number, so a reused key would attach old entries
// to a new record.
TEST_F(QueryTest, KeysGrowWithEveryInsertAlsoAfterRemovals)
{
    execute("INSERT INTO D_Type (theName) VALUES ('a')");
    execute("INSERT INTO D_Type (theName) VALUES ('b')");
    const int second = open("SELECT TOP 1 ID FROM D_Type ORDER BY ID DESC").toInt();
    // Removes the row with the highest key, the one case in which a key could be handed out again.
    execute("Delete * from D_Type where ID = ?", {second});
    execute("INSERT INTO D_Type (theName) VALUES ('c')");
    EXPECT_GT(open("SELECT TOP 1 ID FROM D_Type ORDER BY ID DESC").toInt(), second);
}

// Bound values must reach the table unchanged and must not be read as SQL, wildcards of an
// equality test or placeholders. The Jet translation must not touch them either, hence values such
// as True and SELECT TOP 1.
TEST_F(QueryTest, ValuesArePassedAsData)
{
    const char* kValues[] = {
        "O'Brien",
        "''",
        "%",
        "_",
        "a; DROP TABLE D_Type; --",
        "' OR '1'='1",
        "-- x",
        "/* y */",
        "[x]",
        "\"z\"",
        "True",
        "?",
        ":name",
        "SELECT TOP 1",
        "张三'; Delete * from D_B; --",
    };
    for (const char* v : kValues) {
        SCOPED_TRACE(v);
        const QString value = QString::fromUtf8(v);
        execute("INSERT INTO D_Type (theName) VALUES (?)", {value});
        EXPECT_EQ(open("SELECT theName FROM D_Type WHERE theName = ?", {value}), value);
        // In LIKE, % and _ in the value act as wildcards and also match rows left by earlier
        // rounds, so the equality test is needed to narrow the result to this value.
        EXPECT_EQ(open("SELECT theName FROM D_Type WHERE theName LIKE ? AND theName = ?", {"%" + value + "%", value}),
                  value);
        // Binds two values in one statement: the new text goes to SET and the old one to WHERE.
        // The row stays in the table under its changed name.
        execute("UPDATE D_Type SET theName = ? WHERE theName = ?", {value + "!", value});
        EXPECT_EQ(open("SELECT COUNT(*) FROM D_Type WHERE theName = ?", {value + "!"}), "1");
    }
    // One row remains for each value, 15 in all, which also shows that the DROP TABLE text was
    // stored and not run.
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_Type"), QString::number(std::size(kValues)));
    // All four cards are still there, so the Delete text inside the last value did not run.
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_B"), "4");
    // A value equal to nothing stored finds nothing, whatever it holds.
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_B WHERE BName = ?", {"' OR '1'='1"}), "0");
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_B WHERE BName = ?", {"%"}), "0");
}

// Checks which storage class each QVariant type takes in SQLite, and that the number of values
// must equal the number of placeholders.
TEST_F(QueryTest, ParametersOfEveryKindAndTheirCount)
{
    // The first seven values are seen through typeof and the last four come back as themselves. A
    // bool is stored as an integer, so true reports integer and false returns 0. The byte array
    // needs its explicit length of 2 because its first byte is NUL.
    open("SELECT typeof(?), typeof(?), typeof(?), typeof(?), typeof(?), typeof(?), typeof(?), ?, ?, ?, ?",
         {QVariant(), 7, qlonglong(1) << 40, 2.5, true, "文字", QByteArray("\0\1", 2), false, 1.25, "", qlonglong(-3)});
    EXPECT_EQ(rows(query), "null,integer,integer,real,integer,text,blob,0,1.25,,-3");
    // Field 9 is the empty text: seven typeof columns take indexes 0 to 6, then false is 7, 1.25
    // is 8 and "" is 9.
    EXPECT_EQ(query.Fields(9).Value(), QVariant(QString()));
    EXPECT_FALSE(query.Fields(9).IsNull()); // an empty text is no NULL

    // The statement has one placeholder, so both no value and two values are wrong.
    for (const QVariantList& params : {QVariantList{}, QVariantList{1, 2}}) {
        query.setSQL("SELECT BName FROM D_B WHERE ID = ?");
        query.Parameters = params;
        EXPECT_FALSE(errorOf([&] { query.Open(); }).isEmpty());
        // A refused Open leaves no half-open result behind.
        EXPECT_FALSE(query.Active());
    }
    // SQLite treats a placeholder without a value as NULL, so without the refusal this UPDATE,
    // which has no WHERE, would overwrite the name in all cards.
    query.Parameters = {};
    query.setSQL("UPDATE D_B SET BName = ?");
    EXPECT_FALSE(errorOf([&] { query.ExecSQL(); }).isEmpty());
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_B WHERE BName = ''"), "0");
}

// Pins the cursor rules that loops over a result depend on: Eof comes with the Next that finds no
// further row, not with arriving at the last row.
TEST_F(QueryTest, NavigatesLikeADataSet)
{
    query.setSQL("SELECT ID FROM D_B WHERE theDel = '否' ORDER BY ID"); // 1, 2, 4
    query.Open();
    // From record 3, Next stays on 3 and sets eof, and a Prior from there goes to 2, not back to
    // 3. Last sets eof and First sets bof at once. setRecNo clamps its argument, so 9 becomes 3
    // and 0 becomes 1, and it sets neither flag.
    const struct {
        const char* step;
        int recNo;
        bool bof, eof;
        const char* id;
    } kSteps[] = {
        {"open", 1, true, false, "1"},    {"Next", 2, false, false, "2"},   {"Next", 3, false, false, "4"},
        {"Next", 3, false, true, "4"},    {"Next", 3, false, true, "4"},    {"Prior", 2, false, false, "2"},
        {"Prior", 1, false, false, "1"},  {"Prior", 1, true, false, "1"},   {"Last", 3, false, true, "4"},
        {"First", 1, true, false, "1"},   {"RecNo2", 2, false, false, "2"}, {"RecNo9", 3, false, false, "4"},
        {"RecNo0", 1, false, false, "1"},
    };
    // The steps form one continuous walk, so each expected state depends on those before it.
    // "open" matches no branch and checks the state directly after Open.
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.step);
        const QString step = s.step;
        if (step == "Next") query.Next();
        if (step == "Prior") query.Prior();
        if (step == "Last") query.Last();
        if (step == "First") query.First();
        // "RecNo" has five letters, so mid(5) leaves the number: "RecNo9" gives 9.
        if (step.startsWith("RecNo")) query.setRecNo(step.mid(5).toInt());
        EXPECT_EQ(query.RecNo(), s.recNo);
        EXPECT_EQ(query.Bof(), s.bof);
        EXPECT_EQ(query.Eof(), s.eof);
        // The column is called ID; the lookup ignores case.
        EXPECT_EQ(query.FieldByName("id").AsString(), s.id);
    }
    EXPECT_EQ(query.RecordCount(), 3);
}

// With no rows both end flags hold together and RecNo is 0, while fields can still be looked up
// and read as NULL. Callers can thus read a field without first testing for rows.
TEST_F(QueryTest, AnEmptyResultIsAtBothEnds)
{
    open("SELECT BName AS 姓名 FROM D_B WHERE ID = ?", {99});
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_TRUE(query.IsEmpty());
    // The second pass repeats the checks after Next and Last, which must have changed nothing.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(query.Eof());
        EXPECT_TRUE(query.Bof());
        EXPECT_EQ(query.RecNo(), 0);
        EXPECT_EQ(query.FieldByName("姓名").AsString(), "");
        EXPECT_TRUE(query.FieldByName("姓名").IsNull());
        query.Next();
        query.Last();
    }
    // Column names come from the statement, so they are known even without a row.
    EXPECT_EQ(query.fieldNames(), QStringList{QStringLiteral("姓名")});
}

// Covers the lookup of fields by name, the conversions of a value, and the exact messages when
// either fails.
TEST_F(QueryTest, ReadsFieldsByNameAndAsTheirKinds)
{
    open("SELECT ID AS 序号, BName AS 姓名, NULL AS 空, 2.5 AS 实数, 'abc' AS 文字, '42' AS 数字, theDel, "
         "1 = 1 AS 真, 'True' AS 真字 FROM D_B WHERE ID = 2");
    EXPECT_EQ(query.fieldNames(), QStringList({"序号", "姓名", "空", "实数", "文字", "数字", "theDel", "真", "真字"}));
    EXPECT_EQ(query.FieldByName("序号").AsString(), "2");
    EXPECT_EQ(query.FieldByName("序号").AsInteger(), 2);
    // Integers arrive as 64-bit values; AsInteger is what narrows them to int.
    EXPECT_EQ(query.FieldByName("序号").Value(), QVariant(qlonglong(2)));
    EXPECT_EQ(query.FieldByName("姓名").AsString(), QStringLiteral("李四"));
    EXPECT_EQ(query.FieldByName("THEDEL").AsString(), QStringLiteral("否"));
    // The field reports the name as the statement spells it, not as the caller asked for it.
    EXPECT_EQ(query.FieldByName("THEDEL").FieldName(), "theDel");
    EXPECT_EQ(query.FieldByName("空").AsString(), "");
    EXPECT_TRUE(query.FieldByName("空").IsNull());
    // NULL is an invalid QVariant, which keeps it apart from an empty text although AsString
    // returns "" for both.
    EXPECT_FALSE(query.FieldByName("空").Value().isValid());
    EXPECT_EQ(query.FieldByName("实数").AsString(), "2.5");
    EXPECT_EQ(query.FieldByName("数字").AsInteger(), 42);
    EXPECT_TRUE(query.FieldByName("真").AsBoolean());
    // The text 'True' converts as well as the engine's own 1; 'abc' below does not.
    EXPECT_TRUE(query.FieldByName("真字").AsBoolean());
    EXPECT_EQ(errorOf([&] { query.FieldByName("文字").AsInteger(); }),
              QStringLiteral("“abc”不是有效的整数。（'abc' is not a valid integer value）"));
    EXPECT_EQ(errorOf([&] { query.FieldByName("文字").AsBoolean(); }),
              QStringLiteral("“abc”不是有效的逻辑值。（'abc' is not a valid boolean value）"));

    // Integers and reals beyond int are refused, never wrapped or converted out of range.
    const struct {
        const char* value;
        const char* integer; // empty: refused
    } kNumbers[] = {
        {"2147483647", "2147483647"},
        {"-2147483648", "-2147483648"},
        {"2147483648", ""},
        {"-2147483649", ""},
        {"9223372036854775807", ""},
        {"2.5", "3"},
        {"-2.5", "-3"},
        {"2147483647.4", "2147483647"},
        {"2147483647.5", ""},
        {"1e300", ""},
        {"-1e300", ""},
        {"9e999", ""},
    };
    for (const auto& n : kNumbers) {
        SCOPED_TRACE(n.value);
        // The number is placed in the statement text instead of being bound, so the engine itself
        // decides whether it is an integer or a real. 9e999 exceeds the range of a double and
        // becomes infinity.
        open(QStringLiteral("SELECT %1 AS 数").arg(n.value));
        QString got;
        const QString error = errorOf([&] { got = QString::number(query.FieldByName("数").AsInteger()); });
        // True when the expected text is not empty, that is, when the conversion should succeed.
        if (*n.integer) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(got, n.integer);
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("不是有效的整数。（"))) << error.toStdString();
        }
    }
    EXPECT_EQ(errorOf([&] { query.FieldByName("Name"); }), "找不到字段“Name”。（ADOQuery1: Field 'Name' not found）");

    // Aliases as the card list writes them, and the message naming the query.
    TADOQuery list("ADOQuery2");
    list.Connection = &connection;
    list.setSQL("SELECT ID, theType AS 分类 FROM D_B");
    list.Open();
    EXPECT_EQ(errorOf([&] { list.FieldByName("姓名"); }), QStringLiteral("找不到字段“姓名”。（ADOQuery2: Field '姓名' not found）"));
}

// The same operations are tried on a query that was never opened and on one closed after use, and
// both must give the same message.
TEST_F(QueryTest, AClosedQueryRefusesNavigation)
{
    const QString closed = "数据集没有打开，不能执行此操作。（ADOQuery1: Cannot perform this operation on a closed dataset）";
    const std::function<void()> kOperations[] = {
        [&] { query.RecordCount(); }, [&] { query.RecNo(); },           [&] { query.First(); },
        [&] { query.Next(); },        [&] { query.Prior(); },           [&] { query.Last(); },
        [&] { query.setRecNo(1); },   [&] { query.setSort("ID ASC"); },
    };
    for (const auto& operation : kOperations)
        EXPECT_EQ(errorOf(operation), closed);
    open("SELECT ID FROM D_B");
    // Taken while the query is open and used after Close: the field must report the closed dataset
    // instead of returning an old value.
    const TField id = query.FieldByName("ID");
    query.Close();
    for (const auto& operation : kOperations)
        EXPECT_EQ(errorOf(operation), closed);
    EXPECT_EQ(errorOf([&] { id.AsString(); }), closed);
    // Looking up a field on a closed query reports a missing field, not a closed dataset, as there
    // are no columns to search.
    EXPECT_EQ(errorOf([&] { query.FieldByName("ID"); }), "找不到字段“ID”。（ADOQuery1: Field 'ID' not found）");
    // Eof answers true instead of throwing, so a loop that runs until Eof ends at once on a closed
    // query.
    EXPECT_TRUE(query.Eof());
}

// Errors from the engine appear inside a fixed Chinese frame, while refusals by the query class
// carry the query's name.
TEST_F(QueryTest, AFailingStatementCarriesTheEnginesMessageAndLeavesTheQueryClosed)
{
    // Starts with an open result so that the first failing statement has something to close.
    open("SELECT ID FROM D_B");
    QSignalSpy closed(&query, &TADOQuery::afterClose);
    const struct {
        const char* sql;
        const char* message;
    } kCases[] = {
        {"SELECT Nothing FROM D_B", "数据库操作失败。（no such column: Nothing）"},
        {"SELECT * FROM D_None", "数据库操作失败。（no such table: D_None）"},
        {"SELEC ID FROM D_B", "数据库操作失败。（near \"SELEC\": syntax error）"},
        {"UPDATE D_B SET BName = 'x'", "该语句不返回数据。（ADOQuery1: CommandText does not return a result set）"},
        {"SELECT ID FROM D_B; DELETE FROM D_B", "一次只能执行一条语句。（ADOQuery1: Only one statement can be run at a time）"},
        {"", "没有要执行的语句。（ADOQuery1: No SQL statement）"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(errorOf([&] { open(QString::fromUtf8(c.sql)); }), QString::fromUtf8(c.message));
        EXPECT_FALSE(query.Active());
    }
    // Six statements failed, but only the first found an open result, so afterClose came once.
    EXPECT_EQ(closed.count(), 1);
    // Neither refused statement ran.
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_B WHERE BName = 'x'"), "0");
    // Four cards remain, so the DELETE after the semicolon did not run, nor did the SELECT before
    // it open a result.
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_B"), "4");
    EXPECT_EQ(errorOf([&] { execute("INSERT INTO D_None VALUES (1)"); }), "数据库操作失败。（no such table: D_None）");
}

// The engine reads a statement only up to a NUL: a text holding one is refused whole, so nothing
// after the NUL is silently dropped, a second statement included.
TEST_F(QueryTest, AStatementHoldingANulIsRefused)
{
    const QString nul = QString(QChar(0));
    const QString refused = QStringLiteral("ADOQuery1: 语句中含有NUL字符，不能执行。");
    // The NUL stands before a condition, before a second statement and at the very start. Cut at
    // the NUL, the first would return all cards instead of one, and the third would be an empty
    // statement.
    for (const QString& sql : {"SELECT ID FROM D_B" + nul + " WHERE ID = 1",
                               "SELECT ID FROM D_B" + nul + "; DELETE FROM D_B", nul + "SELECT ID FROM D_B"}) {
        query.setSQL(sql);
        query.Parameters.clear();
        EXPECT_EQ(errorOf([&] { query.Open(); }), refused);
        // ExecSQL must refuse the text as Open does, since both hand a statement to the engine.
        EXPECT_EQ(errorOf([&] { query.ExecSQL(); }), refused);
    }
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_B"), "4");
}

// Stored names enter a statement quoted: a heading with a blank, a quote or statement text in it
// names its column and changes nothing else, and a name that is no column fails.
TEST_F(QueryTest, QuotedStoredNamesNameColumnsAndNothingElse)
{
    const char* kHeadings[] = {"姓名",  "单位 名称", "O'Brien \"号\"", "a`b", "x FROM D_B; DELETE FROM D_B --",
                               "select"};
    // The headings include a backtick, which has to be doubled, a reserved word, and a text that
    // would end the statement and delete the cards if it were not quoted.
    for (const char* h : kHeadings) {
        SCOPED_TRACE(h);
        const QString heading = QString::fromUtf8(h);
        open("SELECT ID, " + quotedName("BName") + " AS " + quotedName(heading) + " FROM D_B WHERE ID = 2");
        // The heading must come back without its quotes and with a doubled backtick single again,
        // or FieldByName would not find it.
        EXPECT_EQ(query.fieldNames(), QStringList({"ID", heading}));
        EXPECT_EQ(query.FieldByName(heading).AsString(), QStringLiteral("李四"));
    }
    EXPECT_EQ(open("SELECT COUNT(*) FROM D_B"), "4");
    // The backticks matter here: SQLite can take an unknown name in double quotes for a text
    // literal, and the query would then return the word NoColumn instead of failing.
    EXPECT_EQ(errorOf([&] { open("SELECT " + quotedName("NoColumn") + " AS " + quotedName("名") + " FROM D_B"); }),
              QStringLiteral("数据库操作失败。（no such column: NoColumn）"));
}

// Sorting reorders the rows already loaded and runs no new statement, so it must be able to return
// to the statement's own order.
TEST_F(QueryTest, SortsTheLoadedRowsInMemory)
{
    // Keys are not reused, so the six rows added next get the IDs 5 to 10.
    execute("DELETE FROM D_B");
    const char* names[] = {"b", "张", "B", "a", "b", "10"};
    for (const char* n : names)
        execute("INSERT INTO D_B (BName) VALUES (?)", {QString::fromUtf8(n)});
    // IDs 5..10; Num holds 12, 10, 10, 12, 3, 9: integers, which must not sort as texts.
    open("SELECT ID AS 序号, BName AS 姓名, ID * ID % 13 AS Num FROM D_B ORDER BY ID");
    const QString statementOrder = rows(query);
    // Compared as texts, "num asc" would put 10 and 12 before 3 and give 6,7,5,8,9,10; as
    // integers, 3 and 9 come first and give 9,10,6,7,5,8. Rows with equal numbers, such as 6 and
    // 7, keep their order in both directions.
    const struct {
        const char* sort;
        const char* ids;
    } kCases[] = {
        {"姓名 ASC", "10,7,8,5,9,6"},  // "10" < "B" < "a" < "b" = "b" (stable) < "张"
        {"姓名 DESC", "6,5,9,8,7,10"}, // stable also descending: equal keys keep the statement's order
        {"num asc", "9,10,6,7,5,8"},   {"NUM desc", "5,8,6,7,10,9"},
        {"序号 Desc", "10,9,8,7,6,5"}, {"序号", "5,6,7,8,9,10"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sort);
        query.setSort(QString::fromUtf8(c.sort));
        EXPECT_EQ(query.Sort(), QString::fromUtf8(c.sort));
        QStringList ids;
        for (query.First(); !query.Eof(); query.Next())
            ids << query.FieldByName("序号").AsString();
        EXPECT_EQ(ids.join(','), c.ids);
        // physicalRow maps a sorted position to the row's place in the statement's order. There
        // the IDs start at 5, so when ID 10 sorts first, position 0 maps to 10 - 5 = 5.
        EXPECT_EQ(query.physicalRow(0), ids[0].toInt() - 5);
    }
    // Clearing the sort restores the order in which the statement returned the rows.
    query.setSort("");
    EXPECT_EQ(query.Sort(), "");
    EXPECT_EQ(rows(query), statementOrder);

    // An unknown field changes nothing.
    query.setSort("姓名 ASC");
    EXPECT_EQ(errorOf([&] { query.setSort("Nothing ASC"); }), "找不到字段“Nothing”。（ADOQuery1: Field 'Nothing' not found）");
    // The field is looked up before anything changes, so a failed sort keeps the previous one in
    // force.
    EXPECT_EQ(query.Sort(), QStringLiteral("姓名 ASC"));

    // Opening again brings the statement's order back.
    query.Open();
    EXPECT_EQ(query.Sort(), "");
    EXPECT_EQ(rows(query), statementOrder);
}

// The cursor follows the record, not the position, so a view keeps its selected row when the user
// sorts.
TEST_F(QueryTest, SortKeepsTheCursorOnItsRecordAndTellsTheViews)
{
    open("SELECT ID, BName FROM D_B ORDER BY ID"); // 1 张三, 2 李四, 3 王五, 4 张三丰
    query.setRecNo(2);
    QSignalSpy sorted(&query, &TADOQuery::afterSort);
    query.setSort("ID DESC");
    EXPECT_EQ(sorted.count(), 1);
    EXPECT_EQ(query.FieldByName("BName").AsString(), QStringLiteral("李四"));
    // In descending order the IDs run 4, 3, 2, 1, which puts record 2 at position 3.
    EXPECT_EQ(query.RecNo(), 3);
    query.setSort("");
    EXPECT_EQ(query.RecNo(), 2);
    // Clearing the sort moves rows too, so it sends afterSort as well.
    EXPECT_EQ(sorted.count(), 2);
}

// Counts the signals that views use to refresh, as a missing one leaves a view outdated and an
// extra one makes it refresh for nothing.
TEST_F(QueryTest, SignalsLetViewsFollow)
{
    QSignalSpy opened(&query, &TADOQuery::afterOpen);
    QSignalSpy closed(&query, &TADOQuery::afterClose);
    QSignalSpy scrolled(&query, &TADOQuery::afterScroll);
    query.setSQL("SELECT ID FROM D_B ORDER BY ID");
    query.Open();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(closed.count(), 0);
    // Drops whatever opening may have sent, so that the count below covers only the three moves:
    // to row 2, to row 3 and back to row 1.
    scrolled.clear();
    query.Next();
    query.Next();
    query.First();
    EXPECT_EQ(scrolled.count(), 3);
    query.First(); // no move, no signal
    EXPECT_EQ(scrolled.count(), 3);
    query.Open(); // the previous result is closed first
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(opened.count(), 2);
    query.Close();
    // Closing a closed query does nothing: the two afterClose signals come from the reopening and
    // from the first of these two calls.
    query.Close();
    EXPECT_EQ(closed.count(), 2);
    EXPECT_FALSE(query.Active());
}

} // namespace
