#pragma once

#include "dbaccess/query.h"
#include "persons-editor/cachedrows.h"

#include <QAbstractTableModel>

namespace persons {

// The rows of one statement as a table the grid and the fields edit
// together: read by a query, kept and changed in a CachedRows until
// saveChanges() sends them. The grid sees the columns named in the
// constructor; the fields bind to any column of the result by name. All
// share one current row: a change made in a cell or a field is a change of
// that row, seen at once by the others.
class PersonsModel : public QAbstractTableModel, private CachedRows::Listener {
    Q_OBJECT
public:
    struct ShownColumn {
        QString field;
        QString title;
    };
    // What the row indicator shows for a row (vertical header, RowStateRole):
    // the current row, and the rows whose change met another user's.
    enum RowState { OtherRow, CurrentRow, CurrentNewRow, ConflictRow, CurrentConflictRow };
    static constexpr int RowStateRole = Qt::UserRole + 1;

    // `holder` names the query in messages and in the statements it sends.
    PersonsModel(db::Connection& connection, const QString& holder, const QString& statement,
                 QList<ShownColumn> columns, QObject* parent = nullptr);

    // Reads the rows; does nothing when they are read already.
    void open();
    // Drops the rows and every change not yet saved, and reads them anew.
    void reopen();
    bool isOpen() const { return rows_.isOpen(); }

    // ---- the result's columns and the current row
    const QList<db::Column>& columns() const { return rows_.columns(); }
    int columnIndex(const QString& name) const { return rows_.columnIndex(name); }
    // The result's column behind a shown column, or of that name; null while
    // the rows are not read or when the result has no such column.
    const db::Column* column(int shownColumn) const;
    const db::Column* column(const QString& name) const;
    db::Value value(int row, int column) const { return rows_.value(row, column); }
    // The named column of the current row; null where there is no current row.
    db::Value field(const QString& name) const;
    // How the operator knows a column: its title where the grid shows it,
    // else its name.
    QString label(const QString& name) const;
    QString label(int shownColumn) const { return columns_.at(shownColumn).title; }
    int currentRow() const { return rows_.currentRow(); }

    // ---- changing the rows (see CachedRows)
    void appendRow() { rows_.appendRow(); }
    void editRow() { rows_.editRow(); }
    void setValue(int row, int column, const db::Value& value) { rows_.setValue(row, column, value); }
    // Writes the text typed into a cell into its row, or that typed into a
    // field into the named column of the current row. Throws db::Error when
    // the column's type cannot take it. A cell's text equal to the shown one
    // changes nothing.
    void setText(const QModelIndex& index, const QString& text);
    void setFieldText(const QString& name, const QString& text);
    void deleteRow() { rows_.deleteRow(); }
    void moveTo(int row) { rows_.moveTo(row); }
    void settle() { rows_.settle(); }
    void cancel() { rows_.cancel(); }
    void reloadRow();
    // Sends every cached change (CachedRows::save()). A save stopped by a
    // lost connection connects again (SaveStopped says whether it could);
    // the changes not yet stored stay cached for the next save.
    void saveChanges();

    bool hasPendingRow() const { return rows_.hasPendingRow(); }
    bool isPendingNewRow(int row) const { return rows_.isPendingNewRow(row); }
    bool isPendingNewRowUntouched() const { return rows_.isPendingNewRowUntouched(); }
    bool isStoredRow(int row) const { return rows_.isStoredRow(row); }
    bool hasUnappliedChanges() const { return rows_.hasUnappliedChanges(); }
    Conflict conflict(int row) const { return rows_.conflict(row); }

    // ---- QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes the text typed into a cell; a value the column's type cannot
    // take is reported and refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void currentRowChanged(int row);

private:
    class SessionWriter;

    int resultColumn(int shownColumn) const;
    // Runs a read on the session; one that finds the session lost connects
    // again and reads once more.
    template <typename Work> void onSession(Work work);
    // Ends a lost session and starts a new one; empty when that worked,
    // else why it did not.
    QString connectAgain();
    void rowsWereReset() override;
    void rowsWereChanged() override;
    void rowWasChanged(int row) override;
    void currentRowWasChanged(int row) override;
    void indicatorChanged();

    db::Connection& connection_;
    QString holder_;
    db::Query query_;
    CachedRows rows_;
    QList<ShownColumn> columns_;
};

} // namespace persons
