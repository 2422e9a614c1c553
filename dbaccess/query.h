#pragma once

#include "dbaccess/error.h"
#include "dbaccess/querysql.h"
#include "dbaccess/statement.h"

#include <QBitArray>
#include <QObject>

namespace db {

// What became of a cached change whose row the server no longer holds as
// it was read.
enum class Conflict {
    None,
    DeletedElsewhere, // the row is gone
    ChangedElsewhere, // another session changed a column this change changes
    NotFound,         // the row is not found, and without a key there is no telling why
};

// Thrown by Query::applyUpdates() once every other change has gone out.
// Its text is "Update failed. Found %d records." with the first such
// change's count; rows() says which rows met a conflict, and which.
class UpdateConflict : public Error {
public:
    struct Row {
        int row;
        Conflict conflict;
        quint64 found;
    };
    explicit UpdateConflict(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }

private:
    QList<Row> rows_;
};

// A statement that returns rows. The whole result is read when the query
// opens, so other statements may run on the same connection while its rows
// are walked; a row's fields become values when they are first asked for. With cached updates the rows can be changed,
// added and deleted; applyUpdates() sends the changes to the table the result's columns come from.
//
// A change of a row, from typing to the table:
//  editRow(), appendRow(), setField(), setValue() open the current row as the pending row;
//  settle() (or moving to another row) puts the pending row into the cache, dropping an untouched new one; cancel()
//  takes it back; applyUpdates() settles (keeping even an untouched new row), then sends the cached changes in the
//  order made; a sent change leaves the cache; one whose row others changed or deleted stays cached, marked conflict();
//  applied again it overwrites, or reloadRow() reads the row anew; close() drops whatever is cached.
class Query : public QObject, public Statement {
    Q_OBJECT
public:
    Query(Connection& connection, QString name, QString text);

    // Does nothing on an open query: the old rows stay.
    void open();
    // Discards the rows and every change not yet applied.
    void close();
    void reopen();
    bool isOpen() const { return open_; }

    int rowCount() const;
    bool present() const { return rowCount() > 0; }
    void first();
    void next();
    bool atEnd() const;
    int currentRow() const { return current_; }

    const QList<Column>& columns() const { return columns_; }
    int columnIndex(const QString& name) const; // -1 when absent
    Value field(const QString& name) const;     // of the current row
    Value value(int row, int column) const;

    // ---- cached updates
    // Settles the pending row, then adds an empty row at the end and makes
    // it the current row.
    void appendRow();
    // Opens the current row for changes; on an empty result starts a new row.
    void editRow();
    void setField(const QString& name, const Value& value);
    void setValue(int row, int column, const Value& value);
    // Removes the current row; a stored row is deleted from its table by the
    // next applyUpdates(), unless it is known to be gone already.
    void deleteRow();
    // Throws UpdateConflict when changes met rows that others changed or
    // deleted; those changes stay cached and marked, every other one is sent.
    void applyUpdates();
    // The statements applyUpdates() would send now, in the same order,
    // without sending them (after settling the pending row as it does): what
    // a plan shows instead of changing the table.
    QStringList pendingStatements();

    // Moves to another row, settling the pending one first.
    void moveTo(int row);
    // Keeps a pending row with changes in the cache; drops an untouched new row.
    void settle();
    // Drops the pending new row, or undoes the changes of the row being edited.
    void cancel();
    // Reads the current row anew from its table, dropping its cached change;
    // a row the table no longer holds leaves the query. A new row, not yet
    // stored, stays as it is (a pending one is dropped, as by cancel()).
    void reloadRow();

    // True while the current row is open for changes (a new row or an edited one).
    bool hasPendingRow() const { return mode_ != Mode::Browse; }
    bool isPendingNewRow(int row) const;
    bool isPendingNewRowUntouched() const;
    // True for a row that has been stored (or read), as opposed to a new one.
    bool isStoredRow(int row) const;
    // True while any change is not yet applied (the pending row included,
    // unless it is a new row nobody typed into).
    bool hasUnappliedChanges() const;
    // The conflict a row's change met at the last applyUpdates(), until
    // the change is stored or dropped.
    Conflict conflict(int row) const;

signals:
    void rowsReset();
    void rowChanged(int row);
    void currentRowChanged(int row);

private:
    enum class Mode { Browse, Insert, Edit };
    enum class RowState { Stored, New, Changed };
    // A row as read has only `read` until it is first changed or reloaded;
    // then it holds its values, those read and the columns assigned.
    struct Row {
        int read = -1; // the row of read_ it was read as; -1 for a new row
        QList<Value> values;
        QList<Value> original;
        QBitArray assigned;
        RowState state = RowState::Stored;
        qint64 queued = 0; // position in the queue of changes; 0: nothing to send
        Conflict conflict = Conflict::None;
    };

    void requireOpen() const;
    Row& loaded(int row);
    void settlePending(bool keepUntouchedNewRow);
    QList<qint64> queuedChanges() const;
    RowMatch rowMatch(const Row& row) const;
    void setCurrent(int row);
    void dropCurrentRow();
    QString tableName() const;
    TextQuoter quoter() const;
    void sendDeletion(const Row& row);
    Conflict sendChange(Row& row, quint64& found);
    Conflict explainMissingRow(const Row& row);
    void markStored(Row& row, const QList<Value>& stored);

    bool open_ = false;
    QList<Column> columns_;
    ResultRows read_;
    QList<Row> rows_;
    QList<Row> deleted_;
    int current_ = -1;
    bool eof_ = true;
    Mode mode_ = Mode::Browse;
    Row editSnapshot_;
    qint64 queueCounter_ = 0;
};

} // namespace db
