#pragma once

#include "dbaccess/connection.h"
#include "dbaccess/error.h"
#include "dbaccess/querysql.h"
#include "dbaccess/value.h"

#include <QBitArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace persons {

// What became of a cached change whose row the server no longer holds as
// it was read.
enum class Conflict {
    None,
    DeletedElsewhere, // the row is gone
    ChangedElsewhere, // another session changed a column this change changes
    NotFound,         // the row is not found, and without a key there is no telling why
    Refused,          // the server refused the row's values (a duplicate key, a missing value, ...)
};

// Thrown by CachedRows::save() once every other change has gone out. Its
// text is the first refusal's, or "Update failed. Found %d records." with
// the first conflict's count; rows() says which rows were not stored, and why.
class UpdateConflict : public db::Error {
public:
    struct Row {
        int row; // -1 for a deletion
        Conflict conflict;
        quint64 found;
        QList<db::Value> values;          // as the change would have stored them
        std::optional<db::Error> refusal; // the server's error, for Conflict::Refused
    };
    explicit UpdateConflict(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }

private:
    QList<Row> rows_;
};

// A cached change: a new row, a changed one or a deleted one, with the
// values it stores (a deleted row's as read).
struct CachedChange {
    enum Kind { New, Changed, Deleted };
    Kind kind;
    QList<db::Value> values;
};

// Thrown by CachedRows::save() when a failure other than a refused row
// ends it: that failure (message, codes, statement), the changes the save
// stored before it and those still cached, which the next save sends.
class SaveStopped : public db::Error {
public:
    SaveStopped(const db::Error& cause, QList<CachedChange> stored, QList<CachedChange> waiting);
    const QList<CachedChange>& stored() const { return stored_; }
    const QList<CachedChange>& waiting() const { return waiting_; }

    // The session was lost on the way (db::ConnectionLost).
    bool connectionLost() const { return connectionLost_; }
    // Set once a new session was tried: empty when it was made, else why
    // none could be.
    void setReconnectFailure(QString failure) { reconnectFailure_ = std::move(failure); }
    const QString& reconnectFailure() const { return reconnectFailure_; }

private:
    QList<CachedChange> stored_;
    QList<CachedChange> waiting_;
    bool connectionLost_ = false;
    QString reconnectFailure_;
};

// Where a save sends its statements: the window's session, or a recorder
// where the statements are only looked at.
class ChangeWriter {
public:
    virtual ~ChangeWriter() = default;
    // Sends a change; returns the number of rows it found.
    virtual quint64 execute(const QString& statement) = 0;
    // The value the server gave the auto-increment column of the row the
    // last INSERT stored.
    virtual quint64 lastInsertId() = 0;
    // Reads rows (a row as its table holds it now).
    virtual db::ResultSet query(const QString& statement) = 0;
    // `text` as a quoted, escaped literal.
    virtual QString quote(const QString& text) = 0;
};

// The rows of one result as the window edits them: changes are kept here
// until save() sends them to the table the result's columns come from.
//
// A change of a row, from typing to the table:
//  editRow(), appendRow(), setValue() open the current row as the pending row;
//  settle() (or moving to another row) puts the pending row into the cache, dropping an untouched new one; cancel()
//  takes it back; save() settles (keeping even an untouched new row), then sends the cached changes in the order
//  made; a sent change leaves the cache; one whose row others changed or deleted stays cached, marked conflict();
//  saved again it overwrites, or reloadRow() reads the row anew; load() and clear() drop whatever is cached.
class CachedRows {
public:
    // Told of every change, after it is made.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void rowsWereReset() = 0;        // rows came or went
        virtual void rowsWereChanged() = 0;      // any row's values or marks may differ
        virtual void rowWasChanged(int row) = 0; // that row's values or marks
        virtual void currentRowWasChanged(int row) = 0;
    };
    // A field of the rows as read, converted when first asked for.
    using ReadValue = std::function<db::Value(int row, int column)>;

    // `holder` names the statement holder in messages.
    explicit CachedRows(QString holder);
    void setListener(Listener* listener) { listener_ = listener; }

    // The rows as read; the first one becomes the current row.
    void load(QList<db::Column> columns, int rowCount, ReadValue readValue);
    // No rows: what a closed query holds.
    void clear();
    bool isOpen() const { return open_; }

    int rowCount() const { return open_ ? static_cast<int>(rows_.size()) : 0; }
    int currentRow() const { return current_; }
    const QList<db::Column>& columns() const { return columns_; }
    int columnIndex(const QString& name) const; // -1 when absent
    // Throws "Field '%s' not found" (or the closed dataset) when absent.
    int requireColumn(const QString& name) const;
    db::Value value(int row, int column) const;

    // Settles the pending row, then adds an empty row at the end and makes
    // it the current row.
    void appendRow();
    // Opens the current row for changes; without rows starts a new row.
    void editRow();
    // Gives a column of a row a value; without rows, of a new row.
    void setValue(int row, int column, const db::Value& value);
    // Removes the current row; a stored row is deleted from its table by the
    // next save(), unless it is known to be gone already.
    void deleteRow();
    // Moves to another row, settling the pending one first.
    void moveTo(int row);
    // Keeps a pending row with changes in the cache; drops an untouched new row.
    void settle();
    // Drops the pending new row, or undoes the changes of the row being edited.
    void cancel();
    // Reads the current row anew from its table, dropping its cached change;
    // a row the table no longer holds leaves the rows. A new row, not yet
    // stored, stays as it is (a pending one is dropped, as by cancel()).
    void reloadRow(ChangeWriter& writer);
    // Sends every cached change, in the order made. Throws UpdateConflict
    // when changes met rows that others changed or deleted, or values the
    // server refuses; those stay cached and marked, every other one is sent.
    // Any other failure ends the save with SaveStopped; what was sent
    // before it is stored and leaves the cache.
    void save(ChangeWriter& writer);

    // True for a failure that concerns the values of the one row it was
    // sent for (a duplicate key, a column without default, a value its
    // column cannot hold): the other changes can still be stored.
    static bool refusesRow(const db::Error& error);

    // True while the current row is open for changes (a new row or an edited one).
    bool hasPendingRow() const { return mode_ != Mode::Browse; }
    bool isPendingNewRow(int row) const;
    bool isPendingNewRowUntouched() const;
    // True for a row that has been stored (or read), as opposed to a new one.
    bool isStoredRow(int row) const;
    // True while any change is not yet saved (the pending row included,
    // unless it is a new row nobody typed into).
    bool hasUnappliedChanges() const;
    // The conflict a row's change met at the last save(), until the change
    // is stored or dropped.
    Conflict conflict(int row) const;

private:
    enum class Mode { Browse, Insert, Edit };
    enum class RowState { Stored, New, Changed };
    // A row as read has only `read` until it is first changed or reloaded;
    // then it holds its values, those read and the columns assigned.
    struct Row {
        int read = -1; // the row of the result it was read as; -1 for a new row
        QList<db::Value> values;
        QList<db::Value> original;
        QBitArray assigned;
        RowState state = RowState::Stored;
        qint64 queued = 0; // position in the queue of changes; 0: nothing to send
        Conflict conflict = Conflict::None;
    };

    void requireOpen() const;
    Row& loaded(int row);
    void settlePending(bool keepUntouchedNewRow);
    QList<qint64> queuedChanges() const;
    QList<CachedChange> waitingChanges() const;
    db::RowMatch rowMatch(const Row& row) const;
    void setCurrent(int row);
    void dropCurrentRow();
    QString tableName() const;
    void sendDeletion(ChangeWriter& writer, const Row& row);
    Conflict sendChange(ChangeWriter& writer, Row& row, quint64& found);
    Conflict explainMissingRow(ChangeWriter& writer, const Row& row);
    void markStored(Row& row, const QList<db::Value>& stored);

    void rowsReset();
    void rowsChanged();
    void rowChanged(int row);
    void currentRowChanged();

    QString holder_;
    Listener* listener_ = nullptr;
    bool open_ = false;
    QList<db::Column> columns_;
    ReadValue readValue_;
    QList<Row> rows_;
    QList<Row> deleted_;
    int current_ = -1;
    Mode mode_ = Mode::Browse;
    Row editSnapshot_;
    qint64 queueCounter_ = 0;
};

} // namespace persons
