#pragma once

#include "persons-editor/querytablemodel.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class QAction;

namespace persons {

// The narrow column left of the rows that marks the current row: an arrow,
// or a star while that row is a new row being filled.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(int width, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int width_;
};

// Edits cells in a flat line edit that refuses the characters its column
// cannot hold. Secret columns are painted masked and edited in password mode.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(QueryTableModel& model, QList<int> secretColumns, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // The text the cell is painted with.
    QString shownText(const QModelIndex& index) const;

    // What a secret cell shows instead of its value: a fixed row of mask
    // characters, so not even the length shows.
    static QString mask(const QString& value);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QueryTableModel& model_;
    QList<int> secretColumns_;
};

// A grid over the rows of a cached-updates query, sharing the query's
// current row. Cells are edited in place; Tab and Enter go from cell to
// cell, past the last row into a new one; Ctrl+Delete and the context menu
// delete the current row after a question; leaving the grid drops a new row
// nobody typed into.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    DataGrid(QueryTableModel& model, QList<int> secretColumns, int indicatorWidth, QWidget* parent = nullptr);

    // Asks whether the current row may be deleted; replaceable for tests.
    std::function<bool(QWidget*)> confirmDeletion;

    QAction* appendRowAction() const { return append_; }
    QAction* deleteRowAction() const { return delete_; }
    QAction* postRowAction() const { return post_; }
    QAction* cancelRowAction() const { return cancel_; }

    // Deletes the current row, once the user has agreed.
    void deleteCurrentRow();
    // Writes what is typed into an open cell editor into the row.
    void submitEditor();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    db::Query& query() const { return model_.query(); }
    void followQuery();
    bool goToRow(int row);
    QModelIndex nextRow(int column);
    void moveToCell(bool forward);
    void focusLeft(QWidget* old, QWidget* now);
    bool keepsFocus() const;
    QAction* makeAction(const char* name, const QString& text, void (DataGrid::*handler)());
    void appendRow();
    void postRow();
    void cancelRow();

    QueryTableModel& model_;
    QList<int> secretColumns_;
    bool following_ = false;
    bool editOnRelease_ = false;
    QAction* append_;
    QAction* delete_;
    QAction* post_;
    QAction* cancel_;
};

} // namespace persons
