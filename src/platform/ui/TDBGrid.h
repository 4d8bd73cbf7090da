#pragma once
#include <QColor>
#include <QRect>
#include <QTableView>
#include <functional>
#include <vector>

class TDataSource;
class TADOQuery;

// What a cell-drawing hook sees of one data cell and may change: the brush it is painted with.
struct TGridCell {
    QRect rect;
    int column;     // grid column, 0-based, hidden ones counted
    int recNo;      // the row's record number in the present order, from 1
    bool selected;  // the current cell
    bool focused;   // the grid has the focus
    QColor brush;   // invalid: the platform's default look
};

// A read-only grid over a query: columns come from each new result (one per field, titled by
// its name); the grid's current row and the query's cursor follow each other both ways (the grid
// catches up with a moved cursor once control is back in the event loop). The
// model is virtual: values are read from the result only when painted.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    void setDataSource(TDataSource* source);
    TDataSource* DataSource() const { return m_source; }
    TADOQuery* DataSet() const;

    int ColumnCount() const;
    QString FieldName(int column) const;
    void SetColumnWidth(int column, int pixels);
    int ColumnWidth(int column) const;
    void SetColumnVisible(int column, bool visible);
    bool ColumnVisible(int column) const;
    void SetTitleFont(int column, const QColor& color, bool bold);
    QColor TitleColor(int column) const;
    bool TitleBold(int column) const;

    // Hooks, bound by the windows: drawing of every data cell, a click on a heading, a
    // double-click on a row.
    std::function<void(TGridCell&)> OnDrawColumnCell;
    std::function<void(int column)> OnTitleClick;
    std::function<void()> OnDblClick;

    // Every cell's text as painted, for tests and exports: row in the present order.
    QString cellText(int row, int column) const;

    // Typing selects nothing: the row moves only by the mouse and the navigation keys, so that a
    // stray letter never puts a command on another card.
    void keyboardSearch(const QString& search) override;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Model;
    class Delegate;
    struct Column;
    void bindQuery();
    void rebuildColumns();
    void applyColumns();
    void followCursor();
    int firstVisibleColumn() const;
    Column& column(int index); // throws std::out_of_range, as the platform's column list does
    const Column& column(int index) const;
    TDataSource* m_source = nullptr;
    Model* m_model;
    struct Column {
        int width;
        bool visible;
        QColor titleColor;
        bool titleBold;
    };
    std::vector<Column> m_columns;
    bool m_syncing = false;
    bool m_followPending = false;
    friend class Model;
    friend class Delegate;
};
