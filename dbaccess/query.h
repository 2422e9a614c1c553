#pragma once

#include "dbaccess/statement.h"

#include <QBitArray>
#include <QObject>

namespace db {

// A statement that returns rows. The whole result is read when the query
// opens, so other statements may run on the same connection while its rows
// are walked. With cached updates the rows can be changed, added and
// deleted; apply_updates() sends the changes to the table the statement
// reads FROM.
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
    const Value& value(int row, int column) const;

    // ---- cached updates
    // Settles the pending row, then adds an empty row at the end and makes
    // it the current row.
    void appendRow();
    // Opens the current row for changes; on an empty result starts a new row.
    void editRow();
    void setField(const QString& name, const Value& value);
    void setValue(int row, int column, const Value& value);
    void deleteRow();
    void applyUpdates();

    // Moves to another row, settling the pending one first.
    void moveTo(int row);
    // Keeps a pending row with changes in the cache; drops an untouched new row.
    void settle();
    // Drops the pending new row, or undoes the changes of the row being edited.
    void cancel();

    bool isPendingNewRow(int row) const;
    bool isPendingNewRowUntouched() const;
    // True while any change is not yet applied (the pending row included,
    // unless it is a new row nobody typed into).
    bool hasUnappliedChanges() const;

signals:
    void rowsReset();
    void rowChanged(int row);
    void currentRowChanged(int row);

private:
    enum class Mode { Browse, Insert, Edit };
    enum class RowState { Stored, New, Changed };
    struct Row {
        QList<Value> values;
        QList<Value> original;
        QBitArray assigned;
        RowState state = RowState::Stored;
        qint64 queued = 0; // position in the queue of changes; 0: nothing to send
    };

    void requireOpen() const;
    void post(bool keepUntouchedNewRow);
    void setCurrent(int row);
    void dropCurrentRow();
    QString tableName() const;
    QString keyCondition(const Row& row) const;
    QString columnLiteral(const Value& value, const Column& column) const;
    void send(Row& row, bool deletion);

    bool open_ = false;
    QList<Column> columns_;
    QList<Row> rows_;
    QList<Row> deleted_;
    int current_ = -1;
    bool eof_ = true;
    Mode mode_ = Mode::Browse;
    Row editSnapshot_;
    qint64 queueCounter_ = 0;
};

} // namespace db
