#pragma once
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <vector>

class TADOConnection;
class TADOQuery;
struct sqlite3;

// One column of the current row of a query, read at the moment of the call.
class TField {
public:
    TField(const TADOQuery* query, int column) : m_query(query), m_column(column) {}
    QString FieldName() const;
    QString AsString() const; // empty for NULL
    int AsInteger() const;    // throws EDatabaseError when the text is no integer
    bool AsBoolean() const;
    bool IsNull() const;
    QVariant Value() const;
    int index() const { return m_column; }

private:
    const TADOQuery* m_query;
    int m_column;
};

// The rows of an opened statement, held in memory compactly: all cell texts in one UTF-8 buffer,
// one offset per cell, one type byte per cell. Values are converted only when read.
class TResultSet {
public:
    enum CellType : uint8_t { Null, Integer, Float, Text, Blob };

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_names.size()); }
    const QStringList& names() const { return m_names; }
    int columnIndex(const QString& name) const; // -1 when absent; names compared without case

    CellType type(int row, int column) const { return CellType(m_types[cell(row, column)]); }
    bool isNull(int row, int column) const { return type(row, column) == Null; }
    QString text(int row, int column) const;
    QByteArray utf8(int row, int column) const;
    QByteArrayView bytes(int row, int column) const // no copy; valid while the result lives
    {
        const size_t i = cell(row, column);
        return QByteArrayView(m_buffer.constData() + m_offsets[i], qsizetype(m_offsets[i + 1] - m_offsets[i]));
    }
    qint64 integer(int row, int column) const;
    double real(int row, int column) const;
    QVariant value(int row, int column) const;

    // Bytes held by the result: buffer, offsets and types.
    qint64 memoryBytes() const;

    // Filled by the engine while it steps a statement.
    void setNames(QStringList names);
    void appendCell(CellType type, const char* data, int size);
    void finishRow() { ++m_rows; }
    void reserve(qint64 bytes, qint64 cells);
    void squeeze(); // gives back what growing left unused, once the last row is in
    void clear();   // no rows, no columns; keeps the memory for the next load

private:
    size_t cell(int row, int column) const { return size_t(row) * m_names.size() + column; }
    void grow(qsizetype needed);
    QStringList m_names;
    int m_rows = 0;
    QByteArray m_buffer;
    qsizetype m_used = 0;               // bytes of m_buffer that hold cells
    std::vector<uint32_t> m_offsets{0}; // cell i is m_buffer[m_offsets[i], m_offsets[i+1])
    std::vector<uint8_t> m_types;
};

// A statement on a connection. Text in the Jet dialect the windows write (TOP n, Delete * from,
// True/False, Mid(), Chinese aliases, LIKE with %) is translated before it reaches SQLite; string
// literals and parameter values are never touched. Parameters are "?" or ":name" placeholders,
// bound from Parameters in the order of their placeholders.
class TADOQuery : public QObject {
    Q_OBJECT
public:
    explicit TADOQuery(const QString& name = QStringLiteral("ADOQuery1"), QObject* parent = nullptr);
    ~TADOQuery() override;

    QString Name; // used in the field-not-found message
    TADOConnection* Connection = nullptr;
    QVariantList Parameters; // values in the order of their placeholders

    // SQL.Text
    QString SQL() const { return m_sql; }
    void setSQL(const QString& text) { m_sql = text; }

    void Open();    // runs the statement and loads every row; throws EDatabaseError
    void ExecSQL(); // runs a statement that returns no rows; throws EDatabaseError
    void Close();
    bool Active() const { return m_result != nullptr; }

    // Navigation over the loaded rows in their present order (sorted order included).
    int RecordCount() const;  // throws EDatabaseError on a closed query
    int RecNo() const;        // from 1; 0 when there is no current row
    void setRecNo(int recNo); // moves the cursor; out-of-range values are clamped
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const { return RecordCount() == 0; }

    TField FieldByName(const QString& name) const; // throws "<Name>: Field 'X' not found"
    TField Fields(int index) const { return TField(this, index); }
    int FieldCount() const;
    QStringList fieldNames() const;

    // In-memory sort of the loaded rows: "field ASC" or "field DESC"; empty restores the
    // statement's order. Stable. Reads back exactly as set. The cursor stays on its record.
    QString Sort() const { return m_sort; }
    void setSort(const QString& sortText);

    // Raw access for views: row r of the present order (0-based), column c.
    int physicalRow(int position) const { return m_order.empty() ? position : int(m_order[position]); }
    const TResultSet* result() const { return m_result.get(); }

    // Values of the current row, as TField reads them.
    QString currentText(int column) const;
    QVariant currentValue(int column) const;
    bool currentIsNull(int column) const;

signals:
    void afterOpen(); // a new result was loaded: columns may have changed
    void afterClose();
    void afterSort();   // same rows, new order
    void afterScroll(); // the current row moved

private:
    void requireOpen() const;
    int currentRow(int column) const; // physical row of the cursor, -1 without rows; checks the column
    sqlite3* database() const;
    void moveTo(int position, bool bof, bool eof); // clamps; emits afterScroll when the row changes
    void resetCursor();                            // no order, no sort, no current row: the state of a closed query
    QString m_sql;
    QString m_sort;
    std::unique_ptr<TResultSet> m_result;
    std::vector<uint32_t> m_order; // empty: statement order
    int m_pos = -1;                // 0-based position in the present order; stays on the last row at Eof
    bool m_bof = true;
    bool m_eof = true;
};

// The Jet-to-SQLite translation, exposed for tests.
QString translateJet(const QString& jet);

// A stored column name or heading as it enters a statement's text: quoted, so that a blank, a
// quote or a keyword in it names a column and never changes the statement.
QString quotedName(const QString& name);
