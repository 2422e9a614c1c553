#pragma once

#include "persons-editor/personsmodel.h"

#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <utility>

class QAction;
class QLineEdit;

namespace persons {

// The narrow column left of the rows that marks the current row: an arrow,
// or a star while that row is a new row being filled. A row whose change
// met another user's has a warning background, and an exclamation mark
// where it is not the current row.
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
    CellDelegate(PersonsModel& model, QList<int> secretColumns, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Shows the cell's value, unless the editor holds typing.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Writes the editor's text into the row; a refused value is reported
    // (once for the same text) and remembered, so that the editor stays
    // open for correction.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // True while a value is being written (its refusal may be on screen).
    bool isWriting() const { return writing_; }
    // True once after a write the row refused.
    bool takeRefusal() const { return std::exchange(refused_, false); }
    // The text the cell is painted with.
    QString shownText(const QModelIndex& index) const;

    // What a secret cell shows instead of its value: a fixed row of mask
    // characters, so not even the length shows.
    static QString mask(const QString& value);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    PersonsModel& model_;
    QList<int> secretColumns_;
    mutable bool writing_ = false;
    mutable bool refused_ = false;
    mutable QPointer<QWidget> refusedEditor_;
    mutable QString refusedText_;
};

// A grid over the rows of a PersonsModel, sharing the model's
// current row. Cells are edited in place; Tab and Enter go from cell to
// cell, past the last row into a new one; Ctrl+Delete and the context menu
// delete the current row after a question; leaving the grid drops a new row
// nobody typed into. A value refused in a cell keeps its editor open. Esc
// takes back the changes of the current row, and on a row whose change met
// another user's reads the row anew, as the menu's "вчитај повторно" does on
// any stored row.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    DataGrid(PersonsModel& model, QList<int> secretColumns, int indicatorWidth, QWidget* parent = nullptr);
    ~DataGrid() override;

    // Asks whether the current row may be deleted; replaceable for tests.
    std::function<bool(QWidget*)> confirmDeletion;

    QAction* appendRowAction() const { return append_; }
    QAction* deleteRowAction() const { return delete_; }
    QAction* postRowAction() const { return post_; }
    QAction* cancelRowAction() const { return cancel_; }
    QAction* reloadRowAction() const { return reload_; }

    // Deletes the current row, once the user has agreed.
    void deleteCurrentRow();
    // Writes what is typed into an open cell editor into the row; throws
    // db::Error, the editor staying open, when the column refuses it.
    void submitEditor();
    // Closes an open cell editor, dropping what it holds.
    void dropTyping();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void followModel();
    bool goToRow(int row);
    QModelIndex nextRow(int column);
    void moveToCell(bool forward);
    void focusLeft(QWidget* old, QWidget* now);
    bool keepsFocus() const;
    QAction* makeAction(const char* name, const QString& text, void (DataGrid::*handler)());
    void appendRow();
    void postRow();
    void cancelRow();
    void reloadRow();
    QLineEdit* openEditor() const;
    // Writes the open editor's value before a key that moves on; false when
    // the column refused it and the editor stays.
    bool leavesEditor(int key);
    void keepEditor(QWidget* editor);
    // True while a message box, a menu or another window has the focus.
    bool focusWentAway() const;
    CellDelegate* cellDelegate() const;

    PersonsModel& model_;
    QList<int> secretColumns_;
    bool following_ = false;
    bool editOnRelease_ = false;
    QAction* append_;
    QAction* delete_;
    QAction* post_;
    QAction* cancel_;
    QAction* reload_;
};

} // namespace persons
