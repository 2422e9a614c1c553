#pragma once

#include "dbaccess/query.h"

#include <QAbstractTableModel>

namespace persons {

// The rows of a cached-updates query as a table: the columns named in the
// constructor, found by name in the result. It shares the query's current
// row with everything else bound to the query; a cell written here is a
// change of that row, seen at once by the fields.
class QueryTableModel : public QAbstractTableModel {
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

    QueryTableModel(db::Query& query, QList<ShownColumn> columns, QObject* parent = nullptr);

    db::Query& query() const { return query_; }
    // The result's column behind a shown column; null while the query is
    // closed or when the result has no such column.
    const db::Column* column(int shownColumn) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes the text typed into a cell; a value the column's type cannot
    // take is reported and refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Writes the text typed into a cell into its row; throws db::Error when
    // the column's type cannot take it. A text equal to the shown one changes
    // nothing.
    void setText(const QModelIndex& index, const QString& text);

    // Shows every cell and the row indicator anew, for changes the query
    // made without telling (a save refused part way).
    void refresh();

private:
    int resultColumn(int shownColumn) const;
    void rowChanged(int row);
    void indicatorChanged();

    db::Query& query_;
    QList<ShownColumn> columns_;
};

} // namespace persons
