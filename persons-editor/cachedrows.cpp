/*
 * Holds one result's rows in memory, keeps one pending row open for editing, and queues edits,
 * inserts and deletions by an increasing counter. A save replays them in that order through a
 * ChangeWriter. Rows read from the result stay lazy: value() goes through readValue_ until
 * loaded() copies a row into values and original. A settled row with changes takes the next queue
 * number, and deleting a stored row moves a copy with its original values into deleted_. save()
 * clears each change it sends, gathers refusals and conflicts to throw as UpdateConflict at the
 * end, and wraps any other db::Error in SaveStopped; the optional Listener hears every state
 * change.
 */
#include "persons-editor/cachedrows.h"

#include <algorithm>

namespace persons {
namespace {

const QString closedDataset = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString emptyDataset = QStringLiteral("Cannot perform this operation on an empty dataset");

// The lambda holds a reference to the writer, so the quoter must not outlive it.
db::TextQuoter quoterOf(ChangeWriter& writer)
{
    return [&writer](const QString& text) { return writer.quote(text); };
}

} // namespace

namespace {

// Only the first row shapes the message: its refusal's own text if it has one, else the
// failed-update text with its found count; an empty list reports 0 records.
QString unsavedText(const QList<UpdateConflict::Row>& rows)
{
    if (!rows.isEmpty() && rows.first().refusal)
        return rows.first().refusal->message();
    return QStringLiteral("Update failed. Found %1 records.").arg(rows.isEmpty() ? 0 : rows.first().found);
}

} // namespace

UpdateConflict::UpdateConflict(QList<Row> rows) : db::Error(unsavedText(rows)), rows_(std::move(rows))
{
}

// Only the db::Error part of cause is kept, so the lost-connection case is read from cause's
// dynamic type before that copy loses it.
SaveStopped::SaveStopped(const db::Error& cause, QList<CachedChange> stored, QList<CachedChange> waiting)
    : db::Error(cause),
      stored_(std::move(stored)),
      waiting_(std::move(waiting)),
      connectionLost_(dynamic_cast<const db::ConnectionLost*>(&cause) != nullptr)
{
}

CachedRows::CachedRows(QString holder) : holder_(std::move(holder))
{
}

// Every row starts lazy, holding only its result index in read. Loading drops all cached changes
// and deletions, but queueCounter_ keeps counting up.
void CachedRows::load(QList<db::Column> columns, int rowCount, ReadValue readValue)
{
    columns_ = std::move(columns);
    readValue_ = std::move(readValue);
    rows_.clear();
    deleted_.clear();
    rows_.resize(rowCount);
    for (int r = 0; r < rowCount; ++r)
        rows_[r].read = r;
    open_ = true;
    mode_ = Mode::Browse;
    current_ = rows_.isEmpty() ? -1 : 0;
    rowsReset();
}

// The same reset as load() without rows; rowCount() then reports 0 because open_ is false.
void CachedRows::clear()
{
    open_ = false;
    columns_.clear();
    readValue_ = {};
    rows_.clear();
    deleted_.clear();
    mode_ = Mode::Browse;
    current_ = -1;
    rowsReset();
}

// Matching ignores case, and the first of two same-named columns wins.
int CachedRows::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CachedRows::requireColumn(const QString& name) const
{
    requireOpen();
    const int column = columnIndex(name);
    if (column < 0)
        throw db::Error(QStringLiteral("Field '%1' not found").arg(name), holder_);
    return column;
}

// An empty values list marks a row not yet loaded, so its field is read from the result each time
// it is asked for.
db::Value CachedRows::value(int row, int column) const
{
    const Row& r = rows_.at(row);
    return r.values.isEmpty() ? readValue_(r.read, column) : r.values.at(column);
}

// Copies every field once into values and original and sizes assigned to the column count. New
// rows (read -1) and rows already loaded come back unchanged. An edit needs this first, so that
// its snapshot and the change's original hold real values.
CachedRows::Row& CachedRows::loaded(int row)
{
    Row& r = rows_[row];
    if (r.values.isEmpty() && r.read >= 0) {
        for (int c = 0; c < columns_.size(); ++c)
            r.values.append(readValue_(r.read, c));
        r.original = r.values;
        r.assigned = QBitArray(columns_.size());
    }
    return r;
}

void CachedRows::requireOpen() const
{
    if (!open_)
        throw db::Error(closedDataset, holder_);
}

// The listener hears only real moves.
void CachedRows::setCurrent(int row)
{
    if (row == current_)
        return;
    current_ = row;
    currentRowChanged();
}

// Settling first drops an untouched new row before another is added. The new row holds one null
// value per column and no assigned bits, and editSnapshot_ keeps it as it was.
void CachedRows::appendRow()
{
    requireOpen();
    settle();
    Row row;
    row.values = QList<db::Value>(columns_.size());
    row.original = row.values;
    row.assigned = QBitArray(columns_.size());
    row.state = RowState::New;
    rows_.append(row);
    mode_ = Mode::Insert;
    editSnapshot_ = row;
    current_ = static_cast<int>(rows_.size() - 1);
    rowsReset();
    currentRowChanged();
}

// An empty list turns an edit into an insert. An already pending row is left as it is, so its
// snapshot is not replaced.
void CachedRows::editRow()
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

// The value goes to current_ rather than row, because moveTo lowers the index when it drops an
// untouched new row before it. The assigned bit records that the column was typed into, even when
// the value is unchanged.
void CachedRows::setValue(int row, int column, const db::Value& value)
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
    rowChanged(current_);
}

// A pending insert or edit is abandoned, not settled; the queued deletion uses the values as read,
// so anything typed is discarded.
void CachedRows::deleteRow()
{
    requireOpen();
    if (rows_.isEmpty())
        throw db::Error(emptyDataset, holder_);
    Row& row = loaded(current_);
    mode_ = Mode::Browse;
    if (row.state != RowState::New && row.conflict != Conflict::DeletedElsewhere) {
        // A deleted row is found again by what was stored, not by what was typed.
        Row deleted = row;
        deleted.values = deleted.original;
        // The deletion takes a fresh queue number; any edit the row had queued is dropped together
        // with the row.
        deleted.queued = ++queueCounter_;
        deleted_.append(std::move(deleted));
    }
    dropCurrentRow();
}

// The index stays where it was, which now points to the next row, or to the last row when the end
// was removed. Example: removing index 4 of five rows makes index 3 current.
void CachedRows::dropCurrentRow()
{
    rows_.removeAt(current_);
    current_ = rows_.isEmpty() ? -1 : std::min(current_, static_cast<int>(rows_.size() - 1));
    rowsReset();
    currentRowChanged();
}

// Example: an untouched new row is pending at index 5 and the move is to 7; settling drops row 5,
// so 7 becomes 6. The target is then clamped to the last row, or -1 when no rows remain.
void CachedRows::moveTo(int row)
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
    setCurrent(row);
}

void CachedRows::settle()
{
    settlePending(false);
}

// save() passes true, so even an untouched new row is stored; otherwise an empty new row is
// dropped. An edit counts only if its values differ from the snapshot, so typing back the old
// value queues nothing. An already queued row keeps its first queue number.
void CachedRows::settlePending(bool keepUntouchedNewRow)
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
        // A row that is still New stays New, so it still goes out as an INSERT.
        if (row.state == RowState::Stored)
            row.state = RowState::Changed;
        if (!row.queued)
            row.queued = ++queueCounter_;
    }
}

// The snapshot restores the whole Row, including state, queued and conflict as they were when the
// edit began.
void CachedRows::cancel()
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
    rowChanged(current_);
}

bool CachedRows::isPendingNewRow(int row) const
{
    return mode_ == Mode::Insert && row == current_;
}

bool CachedRows::isPendingNewRowUntouched() const
{
    return mode_ == Mode::Insert && rows_[current_].assigned.count(true) == 0;
}

// The pending row counts once an insert has any assigned column, or once an edit's values differ
// from its snapshot.
bool CachedRows::hasUnappliedChanges() const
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

bool CachedRows::isStoredRow(int row) const
{
    return row >= 0 && row < rows_.size() && rows_[row].state != RowState::New;
}

Conflict CachedRows::conflict(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].conflict : Conflict::None;
}

void CachedRows::save(ChangeWriter& writer)
{
    requireOpen();
    // Settling first turns the pending row into a queued change, so it goes out with the rest.
    settlePending(true);
    // Changes go out in the order they were made. Each one leaves the queue
    // as soon as the server has taken it, so after a failure a second save
    // sends only what is still pending. A change that meets a row others
    // changed or deleted stays queued, and the rest go on; the conflicts are
    // marked and reported only once all have been tried, so that a failure
    // on the way leaves nothing marked that nobody was told about.
    const QList<qint64> order = queuedChanges();

    QList<UpdateConflict::Row> conflicts;
    QList<CachedChange> stored;
    try {
        for (const qint64 queued : std::as_const(order)) {
            // Each queue number belongs to exactly one deletion or one row, because the counter
            // only grows; deletions are searched first.
            const auto sameChange = [queued](const Row& r) { return r.queued == queued; };
            const auto deletion = std::find_if(deleted_.begin(), deleted_.end(), sameChange);
            if (deletion != deleted_.end()) {
                try {
                    sendDeletion(writer, *deletion);
                } catch (const db::Error& e) {
                    if (!refusesRow(e))
                        throw;
                    // A refused deletion stays in deleted_ and is tried again by the next save.
                    conflicts.append({-1, Conflict::Refused, 0, deletion->original, e});
                    continue;
                }
                stored.append({CachedChange::Deleted, deletion->original});
                deleted_.erase(deletion);
                continue;
            }
            // The row is always found: every number in order comes from rows_ or deleted_, and the
            // loop removes nothing from rows_.
            const int index = static_cast<int>(std::find_if(rows_.begin(), rows_.end(), sameChange) - rows_.begin());
            Row& row = rows_[index];
            const CachedChange::Kind kind = row.state == RowState::New ? CachedChange::New : CachedChange::Changed;
            // found stays 1 for inserts and for updates that send nothing, so only an UPDATE that
            // missed reports a real count.
            quint64 found = 1;
            try {
                // A row with a conflict keeps its queue number, because sendChange did not mark it
                // stored.
                const Conflict conflict = sendChange(writer, row, found);
                if (conflict != Conflict::None)
                    conflicts.append({index, conflict, found, row.values, {}});
                else
                    stored.append({kind, row.values});
            } catch (const db::Error& e) {
                if (!refusesRow(e))
                    throw;
                conflicts.append({index, Conflict::Refused, 0, row.values, e});
            }
        }
    } catch (const db::Error& e) {
        // The rows stored before the failure now show what the table holds.
        rowsChanged();
        // waitingChanges() is built after the successful changes have left the queue, so it lists
        // exactly what the next save resends, conflicted changes included.
        throw SaveStopped(e, stored, waitingChanges());
    } catch (...) {
        rowsChanged();
        throw;
    }
    // The indices are still valid because rows_ was not reshaped during the loop; deletions (row
    // -1) have no row to mark.
    for (const UpdateConflict::Row& c : std::as_const(conflicts))
        if (c.row >= 0)
            rows_[c.row].conflict = c.conflict;
    rowsReset();
    if (!conflicts.isEmpty())
        throw UpdateConflict(conflicts);
}

// Each deletion has a non-zero number, so all of them are listed. Sorting restores the order in
// which the changes were made across both lists.
QList<qint64> CachedRows::queuedChanges() const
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

// Uses the same order as save(): a deletion reports the values as read, and a row its current
// values.
QList<CachedChange> CachedRows::waitingChanges() const
{
    QList<CachedChange> waiting;
    for (const qint64 queued : queuedChanges()) {
        const auto sameChange = [queued](const Row& r) { return r.queued == queued; };
        const auto deletion = std::find_if(deleted_.begin(), deleted_.end(), sameChange);
        if (deletion != deleted_.end()) {
            waiting.append({CachedChange::Deleted, deletion->original});
            continue;
        }
        const Row& row = *std::find_if(rows_.begin(), rows_.end(), sameChange);
        waiting.append({row.state == RowState::New ? CachedChange::New : CachedChange::Changed, row.values});
    }
    return waiting;
}

// A change already reported as a conflict with others' changes is sent
// again on purpose: it overwrites what the others stored.
db::RowMatch CachedRows::rowMatch(const Row& row) const
{
    // A fresh or refused change matches on key and changed columns, so a row that others changed
    // makes the update find nothing; a row marked changed, deleted elsewhere or not found matches
    // on its key alone.
    return row.conflict == Conflict::None || row.conflict == Conflict::Refused ? db::RowMatch::KeyAndChangedColumns
                                                                               : db::RowMatch::Key;
}

// Any other failure, such as a lost connection, is not a refusal, and save() stops at it.
bool CachedRows::refusesRow(const db::Error& error)
{
    // Integrity constraints (class 23) and data exceptions (class 22), and
    // the two the server reports as general errors: a column without
    // default left out, a value its column cannot take.
    const unsigned noDefault = 1364, wrongValue = 1366;
    return error.sqlState().startsWith(QLatin1String("23")) || error.sqlState().startsWith(QLatin1String("22"))
        || error.errorNumber() == noDefault || error.errorNumber() == wrongValue;
}

// A pending edit is undone first; a pending new row is only dropped, and nothing is read. Reading
// the row back resets values, original and state, and clears queued and conflict, which drops any
// cached change.
void CachedRows::reloadRow(ChangeWriter& writer)
{
    requireOpen();
    const bool pendingNewRow = mode_ == Mode::Insert;
    cancel();
    if (pendingNewRow || !isStoredRow(current_))
        return;
    Row& row = loaded(current_);
    const db::ResultSet now = writer.query(db::rowStatement(tableName(), columns_, row.original, quoterOf(writer)));
    if (now.rows.isEmpty()) {
        dropCurrentRow();
        return;
    }
    markStored(row, now.rows.first());
    rowChanged(current_);
}

// The first column that names a table decides which table is used.
QString CachedRows::tableName() const
{
    for (const db::Column& column : columns_)
        if (!column.table.isEmpty())
            return column.table;
    throw db::Error(QStringLiteral("The statement names no table to update"), holder_);
}

// Clearing queued takes the change out of the queue, and clearing conflict removes its mark.
void CachedRows::markStored(Row& row, const QList<db::Value>& stored)
{
    row.values = stored;
    row.original = stored;
    row.assigned.fill(false);
    row.state = RowState::Stored;
    row.queued = 0;
    row.conflict = Conflict::None;
}

void CachedRows::sendDeletion(ChangeWriter& writer, const Row& row)
{
    const db::TextQuoter quote = quoterOf(writer);
    // A row that is gone already needs no deleting: no rows found is no failure.
    const quint64 found = writer.execute(db::deleteStatement(tableName(), columns_, row.original, quote));
    // Several rows matching the values as read make the deletion fail with the found count.
    if (found > 1)
        throw db::Error(QStringLiteral("Update failed. Found %1 records.").arg(found));
}

Conflict CachedRows::sendChange(ChangeWriter& writer, Row& row, quint64& found)
{
    const db::TextQuoter quote = quoterOf(writer);
    // Inserts never conflict. A null auto-increment field takes the server's last insert id, so
    // the cached row matches what the table holds.
    if (row.state == RowState::New) {
        writer.execute(db::insertStatement(tableName(), columns_, row.values, quote));
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].isAutoIncrement() && row.values[i].isNull())
                row.values[i] = db::Value::whole(static_cast<qint64>(writer.lastInsertId()));
        markStored(row, row.values);
        return Conflict::None;
    }
    // An empty statement sends nothing, and the row is still marked stored.
    const QString update = db::updateStatement(tableName(), columns_, row.original, row.values, quote, rowMatch(row));
    if (!update.isEmpty()) {
        found = writer.execute(update);
        // Any count other than one is explained by reading the row again; if the explanation is
        // None, the row is stored all the same.
        if (found != 1) {
            const Conflict conflict = explainMissingRow(writer, row);
            if (conflict != Conflict::None)
                return conflict;
        }
    }
    markStored(row, row.values);
    return Conflict::None;
}

Conflict CachedRows::explainMissingRow(ChangeWriter& writer, const Row& row)
{
    // Without a primary key, no explanation is tried.
    if (!db::hasPrimaryKey(columns_))
        return Conflict::NotFound;
    const db::ResultSet now = writer.query(db::rowStatement(tableName(), columns_, row.original, quoterOf(writer)));
    if (now.rows.isEmpty())
        return Conflict::DeletedElsewhere;
    // Someone else stored the very values this change writes: nothing is lost.
    const QList<db::Value>& stored = now.rows.first();
    // Only the columns this change alters are compared. Example: changing a name from A to B while
    // the table holds B is no conflict, but holding C is ChangedElsewhere.
    for (int i = 0; i < columns_.size(); ++i)
        if (row.values[i] != row.original[i] && stored[i] != row.values[i])
            return Conflict::ChangedElsewhere;
    return Conflict::None;
}

// These hooks do nothing while no listener is set.
void CachedRows::rowsReset()
{
    if (listener_)
        listener_->rowsWereReset();
}

void CachedRows::rowsChanged()
{
    if (listener_)
        listener_->rowsWereChanged();
}

void CachedRows::rowChanged(int row)
{
    if (listener_)
        listener_->rowWasChanged(row);
}

void CachedRows::currentRowChanged()
{
    if (listener_)
        listener_->currentRowWasChanged(current_);
}

} // namespace persons
