/*
 * Checks two pure text functions without opening a database: translateJet, which turns Jet SQL
 * into the form SQLite accepts, and quotedName, which wraps a stored name for use in a statement.
 * Each test runs a table of input and expected output and compares the texts character by
 * character, so blanks and letter case count too. A change to either function that shifts a single
 * blank therefore shows up here.
 */
#include <gtest/gtest.h>

#include "platform/db/TADOQuery.h"

// TOP n is cut out and comes back as LIMIT n at the end of its own select: "select top 5 * from
// D_B" loses "top 5 " and gains " LIMIT 5". A blank that ended the statement stays behind the
// added LIMIT, as the first case shows.
TEST(JetDialect, TranslatesTheFormsTheWindowsWrite)
{
    // Rows with two equal texts check what must pass through unchanged, such as the star in
    // COUNT(*) or the column TopName, where "Top" only begins a longer word. A new rewriting rule
    // needs rows of both kinds.
    const struct {
        const char* jet;
        const char* sqlite;
    } kCases[] = {
        {"SELECT TOP 1 ID FROM D_B ORDER BY ID DESC ", "SELECT ID FROM D_B ORDER BY ID DESC LIMIT 1 "},
        {"select top 5 * from D_B", "select * from D_B LIMIT 5"},
        {"SELECT DISTINCT TOP 2 theType FROM D_B", "SELECT DISTINCT theType FROM D_B LIMIT 2"},
        // the LIMIT belongs to the select that has the TOP, inside or outside parentheses
        {"SELECT BName FROM D_B WHERE ID IN (SELECT TOP 3 ID FROM D_B ORDER BY ID DESC) ORDER BY ID",
         "SELECT BName FROM D_B WHERE ID IN (SELECT ID FROM D_B ORDER BY ID DESC LIMIT 3) ORDER BY ID"},
        {"SELECT TOP 1 ID FROM D_B WHERE (ID > 1) AND BName IN (SELECT BName FROM D_B) ORDER BY ID",
         "SELECT ID FROM D_B WHERE (ID > 1) AND BName IN (SELECT BName FROM D_B) ORDER BY ID LIMIT 1"},
        // the LIMIT goes before a trailing comment, closed or not, never into it
        {"select TOP 1 ID from D_B -- newest", "select ID from D_B LIMIT 1 -- newest"},
        {"SELECT TOP 1 ID FROM D_B /* newest", "SELECT ID FROM D_B LIMIT 1 /* newest"},
        {"SELECT TOP /* n */ 2 ID FROM D_B /* a */ -- b", "SELECT /* n */ID FROM D_B LIMIT 2 /* a */ -- b"},
        {"SELECT ID FROM D_B WHERE ID IN (SELECT TOP 1 ID FROM D_B /* x */)",
         "SELECT ID FROM D_B WHERE ID IN (SELECT ID FROM D_B LIMIT 1 /* x */)"},
        {"Delete * from D_SMS2 where ID=?", "Delete from D_SMS2 where ID=?"},
        {"DELETE  *  FROM DList", "DELETE  FROM DList"},
        {"Delete *from D_SMS2", "Delete from D_SMS2"},
        {"Delete*From D_SMS2", "Delete From D_SMS2"},
        {"Delete /* all */ * from D_SMS2", "Delete /* all */ from D_SMS2"},
        {"DELETE FROM DList WHERE DID=:DID", "DELETE FROM DList WHERE DID=:DID"},
        {"SELECT COUNT(*) FROM D_B", "SELECT COUNT(*) FROM D_B"},
        {"UPDATE D_XS SET theXS = True WHERE ID = ?", "UPDATE D_XS SET theXS = 1 WHERE ID = ?"},
        {"select theName from D_XS where theXS=TRUE or theXS=false",
         "select theName from D_XS where theXS=1 or theXS=0"},
        // literals, quoted names, placeholders and qualified names are never touched
        {"SELECT 'True', 'TOP 1', 'Delete * from x', 'it''s -- no comment' FROM D_B",
         "SELECT 'True', 'TOP 1', 'Delete * from x', 'it''s -- no comment' FROM D_B"},
        {"SELECT [True], \"False\", `TOP`, [a ] b] FROM [Sheet1$]",
         "SELECT [True], \"False\", `TOP`, [a ] b] FROM [Sheet1$]"},
        {"SELECT * FROM D_B WHERE BName = :True OR BSex = @False OR ID = ?1",
         "SELECT * FROM D_B WHERE BName = :True OR BSex = @False OR ID = ?1"},
        {"SELECT * FROM D_B WHERE BName = $True OR BSex = $a::False(True) OR ID = :1 OR x = @2True",
         "SELECT * FROM D_B WHERE BName = $True OR BSex = $a::False(True) OR ID = :1 OR x = @2True"},
        {"SELECT t.True, t.False FROM t", "SELECT t.True, t.False FROM t"},
        {"SELECT 'SELECT TOP 1 x' AS 序号 FROM D_B", "SELECT 'SELECT TOP 1 x' AS 序号 FROM D_B"},
        {"SELECT ID AS 序号, BName 姓名, Mid(JDate,6,5) FROM DJNR",
         "SELECT ID AS 序号, BName 姓名, Mid(JDate,6,5) FROM DJNR"},
        {"SELECT TopName FROM Selected", "SELECT TopName FROM Selected"},
        {"", ""},
        {"select 'unterminated", "select 'unterminated"},
    };
    // The sources hold UTF-8, so fromUtf8 is needed for the Chinese aliases. Streaming c.jet names
    // the failing statement, and EXPECT lets the remaining rows run.
    for (const auto& c : kCases)
        EXPECT_EQ(translateJet(QString::fromUtf8(c.jet)), QString::fromUtf8(c.sqlite)) << c.jet;
}

// Only a backtick inside the name is doubled, so a`b becomes `a``b`; other quotes, blanks and
// semicolons stay as they are between the outer backticks.
TEST(JetDialect, StoredNamesAreQuotedWhole)
{
    const struct {
        const char* name;
        const char* quoted;
    } kCases[] = {
        {"BName", "`BName`"},
        {"姓名", "`姓名`"},
        {"单位 名称", "`单位 名称`"},
        {"O'Brien \"x\"", "`O'Brien \"x\"`"},
        {"a`b", "`a``b`"},
        {"x FROM D_B; --", "`x FROM D_B; --`"},
        {"", "``"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(quotedName(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted)) << c.name;
}
