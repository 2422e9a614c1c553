#include "dbaccess/query.h"

#include "dbaccess/error.h"

#include <algorithm>

namespace db {
namespace {

const QString closedDataset = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString emptyDataset = QStringLiteral("Cannot perform this operation on an empty dataset");

} // namespace

UpdateConflict::UpdateConflict(QList<Row> rows)
    : Error(QStringLiteral("Update failed. Found %1 records.").arg(rows.isEmpty() ? 0 : rows.first().found)),
      rows_(std::move(rows))
{
}

Query::Query(Connection& connection, QString name, QString text)
    : Statement(connection, std::move(name), std::move(text))
{
}

void Query::open()
{
    if (open_)
        return;
    read_ = connection().queryRows(renderedText(), name());
    columns_ = read_.columns();
    rows_.clear();
    deleted_.clear();
    rows_.resize(read_.rowCount());
    for (int r = 0; r < rows_.size(); ++r)
        rows_[r].read = r;
    open_ = true;
    mode_ = Mode::Browse;
    current_ = rows_.isEmpty() ? -1 : 0;
    eof_ = rows_.isEmpty();
    emit rowsReset();
}

void Query::close()
{
    open_ = false;
    columns_.clear();
    read_ = {};
    rows_.clear();
    deleted_.clear();
    mode_ = Mode::Browse;
    current_ = -1;
    eof_ = true;
    emit rowsReset();
}

void Query::reopen()
{
    close();
    open();
}

int Query::rowCount() const
{
    return open_ ? static_cast<int>(rows_.size()) : 0;
}

void Query::first()
{
    moveTo(rows_.isEmpty() ? -1 : 0);
    eof_ = rows_.isEmpty();
}

void Query::next()
{
    if (current_ + 1 < rows_.size())
        moveTo(current_ + 1);
    else
        eof_ = true;
}

bool Query::atEnd() const
{
    return !open_ || rows_.isEmpty() || eof_;
}

int Query::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Value Query::field(const QString& name) const
{
    const int column = columnIndex(name);
    if (column < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name), this->name());
    if (current_ < 0 || current_ >= rows_.size())
        return {};
    return value(current_, column);
}

Value Query::value(int row, int column) const
{
    const Row& r = rows_.at(row);
    return r.values.isEmpty() ? read_.value(r.read, column) : r.values.at(column);
}

Query::Row& Query::loaded(int row)
{
    Row& r = rows_[row];
    if (r.values.isEmpty() && r.read >= 0) {
        r.values = read_.row(r.read);
        r.original = r.values;
        r.assigned = QBitArray(columns_.size());
    }
    return r;
}

void Query::requireOpen() const
{
    if (!open_)
        throw Error(closedDataset, name());
}

void Query::setCurrent(int row)
{
    if (row == current_)
        return;
    current_ = row;
    emit currentRowChanged(row);
}

void Query::appendRow()
{
    requireOpen();
    settle();
    Row row;
    row.values = QList<Value>(columns_.size());
    row.original = row.values;
    row.assigned = QBitArray(columns_.size());
    row.state = RowState::New;
    rows_.append(row);
    mode_ = Mode::Insert;
    editSnapshot_ = row;
    eof_ = false;
    current_ = static_cast<int>(rows_.size() - 1);
    emit rowsReset();
    emit currentRowChanged(current_);
}

void Query::editRow()
{
    requireOpen();
    if (rows_.isEmpty()) {
        appendRow();
        return;
    }
    if (mode_ != Mode::Browse)
        return;
    mode_ = Mode::Edit;
    editSnapshot_ = loaded(current_);
}

void Query::setField(const QString& name, const Value& value)
{
    requireOpen();
    const int column = columnIndex(name);
    if (column < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name), this->name());
    if (rows_.isEmpty())
        appendRow();
    setValue(current_, column, value);
}

void Query::setValue(int row, int column, const Value& value)
{
    requireOpen();
    if (rows_.isEmpty()) {
        appendRow();
        row = current_;
    }
    moveTo(row);
    editRow();
    Row& r = rows_[current_];
    r.values[column] = value;
    r.assigned.setBit(column);
    emit rowChanged(current_);
}

void Query::deleteRow()
{
    requireOpen();
    if (rows_.isEmpty())
        throw Error(emptyDataset, name());
    Row& row = loaded(current_);
    mode_ = Mode::Browse;
    if (row.state != RowState::New && row.conflict != Conflict::DeletedElsewhere) {
        // A deleted row is found again by what was stored, not by what was typed.
        Row deleted = row;
        deleted.values = deleted.original;
        deleted.queued = ++queueCounter_;
        deleted_.append(std::move(deleted));
    }
    dropCurrentRow();
}

void Query::dropCurrentRow()
{
    rows_.removeAt(current_);
    current_ = rows_.isEmpty() ? -1 : std::min(current_, static_cast<int>(rows_.size() - 1));
    eof_ = rows_.isEmpty();
    emit rowsReset();
    emit currentRowChanged(current_);
}

void Query::moveTo(int row)
{
    if (row == current_)
        return;
    const int pending = current_;
    const bool dropsRow = mode_ == Mode::Insert && !rows_[pending].assigned.count(true);
    settle();
    if (dropsRow && row > pending)
        --row;
    if (row >= rows_.size())
        row = static_cast<int>(rows_.size() - 1);
    eof_ = rows_.isEmpty();
    setCurrent(row);
}

void Query::settle()
{
    settlePending(false);
}

void Query::settlePending(bool keepUntouchedNewRow)
{
    if (mode_ == Mode::Browse)
        return;
    Row& row = rows_[current_];
    if (mode_ == Mode::Insert) {
        mode_ = Mode::Browse;
        if (keepUntouchedNewRow || row.assigned.count(true) > 0) {
            if (!row.queued)
                row.queued = ++queueCounter_;
        } else {
            dropCurrentRow();
        }
        return;
    }
    mode_ = Mode::Browse;
    if (row.values != editSnapshot_.values) {
        if (row.state == RowState::Stored)
            row.state = RowState::Changed;
        if (!row.queued)
            row.queued = ++queueCounter_;
    }
}

void Query::cancel()
{
    if (mode_ == Mode::Browse)
        return;
    if (mode_ == Mode::Insert) {
        mode_ = Mode::Browse;
        dropCurrentRow();
        return;
    }
    mode_ = Mode::Browse;
    rows_[current_] = editSnapshot_;
    emit rowChanged(current_);
}

bool Query::isPendingNewRow(int row) const
{
    return mode_ == Mode::Insert && row == current_;
}

bool Query::isPendingNewRowUntouched() const
{
    return mode_ == Mode::Insert && rows_[current_].assigned.count(true) == 0;
}

bool Query::hasUnappliedChanges() const
{
    if (!deleted_.isEmpty())
        return true;
    for (const Row& row : rows_)
        if (row.queued)
            return true;
    if (mode_ == Mode::Insert)
        return rows_[current_].assigned.count(true) > 0;
    if (mode_ == Mode::Edit)
        return rows_[current_].values != editSnapshot_.values;
    return false;
}

bool Query::isStoredRow(int row) const
{
    return row >= 0 && row < rows_.size() && rows_[row].state != RowState::New;
}

Conflict Query::conflict(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].conflict : Conflict::None;
}

void Query::applyUpdates()
{
    requireOpen();
    settlePending(true);
    // Changes go out in the order they were made. Each one leaves the queue
    // as soon as the server has taken it, so after a failure a second call
    // sends only what is still pending. A change that meets a row others
    // changed or deleted stays queued, and the rest go on; the conflicts are
    // marked and reported only once all have been tried, so that a failure
    // on the way leaves nothing marked that nobody was told about.
    const QList<qint64> order = queuedChanges();

    QList<UpdateConflict::Row> conflicts;
    for (const qint64 queued : std::as_const(order)) {
        const auto sameChange = [queued](const Row& r) { return r.queued == queued; };
        const auto deletion = std::find_if(deleted_.begin(), deleted_.end(), sameChange);
        if (deletion != deleted_.end()) {
            sendDeletion(*deletion);
            deleted_.erase(deletion);
            continue;
        }
        const int index = static_cast<int>(std::find_if(rows_.begin(), rows_.end(), sameChange) - rows_.begin());
        quint64 found = 1;
        const Conflict conflict = sendChange(rows_[index], found);
        if (conflict != Conflict::None)
            conflicts.append({index, conflict, found});
    }
    for (const UpdateConflict::Row& c : std::as_const(conflicts))
        rows_[c.row].conflict = c.conflict;
    emit rowsReset();
    if (!conflicts.isEmpty())
        throw UpdateConflict(conflicts);
}

QList<qint64> Query::queuedChanges() const
{
    QList<qint64> order;
    for (const Row& row : rows_)
        if (row.queued)
            order.append(row.queued);
    for (const Row& row : deleted_)
        order.append(row.queued);
    std::sort(order.begin(), order.end());
    return order;
}

// A change already reported as a conflict is sent again on purpose: it
// overwrites what the others stored.
RowMatch Query::rowMatch(const Row& row) const
{
    return row.conflict == Conflict::None ? RowMatch::KeyAndChangedColumns : RowMatch::Key;
}

QStringList Query::pendingStatements()
{
    requireOpen();
    settlePending(true);
    QStringList out;
    for (const qint64 queued : queuedChanges()) {
        const auto sameChange = [queued](const Row& r) { return r.queued == queued; };
        const auto deletion = std::find_if(deleted_.begin(), deleted_.end(), sameChange);
        if (deletion != deleted_.end()) {
            out.append(deleteStatement(tableName(), columns_, deletion->original, quoter()));
            continue;
        }
        const Row& row = *std::find_if(rows_.begin(), rows_.end(), sameChange);
        const QString text = row.state == RowState::New
            ? insertStatement(tableName(), columns_, row.values, quoter())
            : updateStatement(tableName(), columns_, row.original, row.values, quoter(), rowMatch(row));
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

void Query::reloadRow()
{
    requireOpen();
    const bool pendingNewRow = mode_ == Mode::Insert;
    cancel();
    if (pendingNewRow || !isStoredRow(current_))
        return;
    Row& row = loaded(current_);
    ResultSet now = connection().query(rowStatement(tableName(), columns_, row.original, quoter()), name());
    if (now.rows.isEmpty()) {
        dropCurrentRow();
        return;
    }
    markStored(row, now.rows.first());
    emit rowChanged(current_);
}

QString Query::tableName() const
{
    for (const Column& column : columns_)
        if (!column.table.isEmpty())
            return column.table;
    throw Error(QStringLiteral("The statement names no table to update"), name());
}

TextQuoter Query::quoter() const
{
    return [this](const QString& text) { return connection().quote(text); };
}

void Query::markStored(Row& row, const QList<Value>& stored)
{
    row.values = stored;
    row.original = stored;
    row.assigned.fill(false);
    row.state = RowState::Stored;
    row.queued = 0;
    row.conflict = Conflict::None;
}

void Query::sendDeletion(const Row& row)
{
    // A row that is gone already needs no deleting: no rows found is no failure.
    const quint64 found = connection().execute(deleteStatement(tableName(), columns_, row.original, quoter()), name());
    if (found > 1)
        throw Error(QStringLiteral("Update failed. Found %1 records.").arg(found));
}

Conflict Query::sendChange(Row& row, quint64& found)
{
    if (row.state == RowState::New) {
        connection().execute(insertStatement(tableName(), columns_, row.values, quoter()), name());
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].isAutoIncrement() && row.values[i].isNull())
                row.values[i] = Value::whole(static_cast<qint64>(connection().lastInsertId()));
        markStored(row, row.values);
        return Conflict::None;
    }
    const QString update = updateStatement(tableName(), columns_, row.original, row.values, quoter(), rowMatch(row));
    if (!update.isEmpty()) {
        found = connection().execute(update, name());
        if (found != 1) {
            const Conflict conflict = explainMissingRow(row);
            if (conflict != Conflict::None)
                return conflict;
        }
    }
    markStored(row, row.values);
    return Conflict::None;
}

Conflict Query::explainMissingRow(const Row& row)
{
    if (!hasPrimaryKey(columns_))
        return Conflict::NotFound;
    const ResultSet now = connection().query(rowStatement(tableName(), columns_, row.original, quoter()), name());
    if (now.rows.isEmpty())
        return Conflict::DeletedElsewhere;
    // Someone else stored the very values this change writes: nothing is lost.
    const QList<Value>& stored = now.rows.first();
    for (int i = 0; i < columns_.size(); ++i)
        if (row.values[i] != row.original[i] && stored[i] != row.values[i])
            return Conflict::ChangedElsewhere;
    return Conflict::None;
}

} // namespace db
