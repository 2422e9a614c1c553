#pragma once

#include "dbaccess/statement.h"

namespace db {

// A statement that returns rows, walked as a read-only cursor. The whole
// result is read when the query opens, so other statements may run on the
// same connection while its rows are walked; a row's fields become values
// when they are first asked for.
class Query : public Statement {
public:
    Query(Connection& connection, QString name, QString text);

    // Does nothing on an open query: the old rows stay.
    void open();
    void close();
    void reopen();
    bool isOpen() const { return open_; }

    int rowCount() const;
    bool present() const { return rowCount() > 0; }
    void first();
    void next();
    bool atEnd() const;
    int currentRow() const { return current_; }

    const QList<Column>& columns() const { return rows_.columns(); }
    int columnIndex(const QString& name) const; // -1 when absent
    Value field(const QString& name) const;     // of the current row
    Value value(int row, int column) const;

private:
    bool open_ = false;
    ResultRows rows_;
    int current_ = -1;
    bool eof_ = true;
};

} // namespace db
