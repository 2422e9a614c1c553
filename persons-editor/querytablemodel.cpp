/*
 * Presents a cached-updates query's rows as a Qt table whose columns are picked by field name from
 * the query's result. The query's signals drive the view: a row set reset becomes a model reset, a
 * changed row repaints that row and the row indicator, and a change of the current row repaints
 * the indicator alone. Edits come back through setData and setText, which turn typed text into a
 * column value and write it into the query row. The query is held by reference and must outlive
 * the model.
 */
#include "persons-editor/querytablemodel.h"

#include "dbaccess/errorreporter.h"
#include "persons-editor/fieldtext.h"

namespace persons {

QueryTableModel::QueryTableModel(db::Query& query, QList<ShownColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), query_(query), columns_(std::move(columns))
{
    // The query tells after the fact; a reset is the one notice that may
    // come late, so every change of the row set is passed on as one.
    connect(&query_, &db::Query::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&query_, &db::Query::rowChanged, this, &QueryTableModel::rowChanged);
    connect(&query_, &db::Query::currentRowChanged, this, &QueryTableModel::indicatorChanged);
}

int QueryTableModel::resultColumn(int shownColumn) const
{
    // Out-of-range shown columns give -1, the same "no column" answer callers check for a missing
    // result column.
    if (shownColumn < 0 || shownColumn >= columns_.size())
        return -1;
    return query_.columnIndex(columns_[shownColumn].field);
}

const db::Column* QueryTableModel::column(int shownColumn) const
{
    const int c = resultColumn(shownColumn);
    return c < 0 ? nullptr : &query_.columns().at(c);
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : query_.rowCount();
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Display and edit roles both give the shown text, so an editor opens with exactly what the cell
// shows; setText relies on this to spot an unchanged edit.
QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int c = resultColumn(index.column());
    if (c < 0 || index.row() >= query_.rowCount())
        return {};
    return query_.value(index.row(), c).displayText();
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < columns_.size())
            return columns_[section].title;
        return {};
    }
    // Vertical header sections are row numbers. A pending new current row reports CurrentNewRow
    // even when it has a conflict; other rows only tell conflict from none.
    if (role == RowStateRole) {
        const bool conflict = query_.conflict(section) != db::Conflict::None;
        if (section != query_.currentRow())
            return conflict ? ConflictRow : OtherRow;
        if (query_.isPendingNewRow(section))
            return CurrentNewRow;
        return conflict ? CurrentConflictRow : CurrentRow;
    }
    return {};
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is editable; whether the value fits its column is checked only when it is
    // written.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool QueryTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // The guard reports a db::Error thrown by setText, and its result is what the view gets back,
    // so a refused value leaves the cell as it was.
    return db::ErrorReporter::instance().guard([&] { setText(index, value.toString()); });
}

void QueryTableModel::setText(const QModelIndex& index, const QString& text)
{
    if (text == data(index, Qt::EditRole).toString())
        return; // an editor closed without a change changes nothing
    const int c = resultColumn(index.column());
    if (c < 0) // the result has no such column: the query reports it
        query_.setField(columns_[index.column()].field, {});
    query_.setValue(index.row(), c, valueFromText(query_.columns().at(c), text));
}

void QueryTableModel::rowChanged(int row)
{
    // The whole row is repainted and the indicator too, since a change can add or clear the row's
    // conflict mark.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    indicatorChanged();
}

void QueryTableModel::refresh()
{
    // With no rows, index(-1, ...) would make an invalid range, so the signal is skipped; the same
    // holds in indicatorChanged.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    indicatorChanged();
}

void QueryTableModel::indicatorChanged()
{
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

} // namespace persons
