#pragma once
// Writes .xls workbooks for the tests with xlwt, under Debian's own Python.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <vector>

namespace xlstest {

// A cell: text, a number (stored as a number cell) or a date (a date cell, yyyy-mm-dd).
struct Cell {
    enum Kind { Empty, Text, Number, Date } kind = Empty;
    QString text;
    double number = 0;
    Cell() = default;
    Cell(const char* t) : kind(Text), text(QString::fromUtf8(t)) {}
    Cell(const QString& t) : kind(Text), text(t) {}
    Cell(double n) : kind(Number), number(n) {}
    Cell(int n) : kind(Number), number(n) {}
    static Cell date(const QString& isoDate)
    {
        Cell c;
        c.kind = Date;
        c.text = isoDate;
        return c;
    }
};
using Row = std::vector<Cell>;

// The 24 titles of the import, in their usual order.
inline QStringList cardTitles()
{
    return {"分类",     "姓名",     "性别",     "固定电话", "移动电话", "电子邮箱", "ＱＱ号",   "微信号",
            "旺旺号",   "描述",     "省份",     "城市",     "单位名称", "所在部门", "担任职务", "单位地址",
            "单位电话", "单位传真", "邮政编码", "单位网站", "家庭地址", "家庭电话", "家属姓名", "补充信息"};
}

inline Row titleRow(const QStringList& titles = cardTitles())
{
    Row row;
    for (const QString& t : titles)
        row.emplace_back(t);
    return row;
}

// Rows are written from the first row of the sheet; extra sheets (names only) stand before it.
// "repeat" copies the last row that many more times, so that large sheets cost no large JSON.
inline bool writeWorkbook(const QString& path, const std::vector<Row>& rows, const QString& sheet = "Sheet1",
                          const QStringList& otherSheets = {}, int repeat = 0)
{
    static const char* kScript = R"(
import json, sys, datetime, xlwt
book_plan = json.load(sys.stdin)
book = xlwt.Workbook(encoding='utf-8')
for name in book_plan['others']:
    book.add_sheet(name)
sheet = book.add_sheet(book_plan['sheet'])
date_style = xlwt.easyxf(num_format_str='YYYY-MM-DD')
def put(r, c, cell):
    kind = cell[0]
    if kind == 't': sheet.write(r, c, cell[1])
    elif kind == 'n': sheet.write(r, c, cell[1])
    elif kind == 'd': sheet.write(r, c, datetime.datetime.strptime(cell[1], '%Y-%m-%d'), date_style)
rows = book_plan['rows']
for r, row in enumerate(rows):
    for c, cell in enumerate(row):
        put(r, c, cell)
last = rows[-1] if rows else []
for k in range(book_plan['repeat']):
    r = len(rows) + k
    for c, cell in enumerate(last):
        put(r, c, cell)
    if r % 1000 == 0: sheet.flush_row_data()
book.save(book_plan['path'])
)";
    QJsonArray jsonRows;
    for (const Row& row : rows) {
        QJsonArray cells;
        for (const Cell& c : row) {
            switch (c.kind) {
            case Cell::Empty:
                cells.append(QJsonArray{"e"});
                break;
            case Cell::Text:
                cells.append(QJsonArray{"t", c.text});
                break;
            case Cell::Number:
                cells.append(QJsonArray{"n", c.number});
                break;
            case Cell::Date:
                cells.append(QJsonArray{"d", c.text});
                break;
            }
        }
        jsonRows.append(cells);
    }
    const QJsonObject book_plan{{"path", path},
                           {"sheet", sheet},
                           {"others", QJsonArray::fromStringList(otherSheets)},
                           {"rows", jsonRows},
                           {"repeat", repeat}};
    QProcess python;
    python.start("/usr/bin/python3", {"-c", kScript});
    if (!python.waitForStarted()) return false;
    python.write(QJsonDocument(book_plan).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    return python.waitForFinished(120000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

} // namespace xlstest
