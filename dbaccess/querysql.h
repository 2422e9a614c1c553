#pragma once

#include "dbaccess/connection.h"
#include "dbaccess/value.h"

#include <QList>
#include <QString>
#include <functional>

namespace db {

// The statements that carry a cached change of one row to its table, built
// from the table's name, the result's columns, the values the row was read
// with and the values it holds now. Texts become literals through `quote`
// (the connection's escaping), so the statements can be built and checked
// without a server.
using TextQuoter = std::function<QString(const QString&)>;

// A value written for its column: numbers unquoted with a full stop, dates
// as 'YYYY-MM-DD', texts quoted and escaped, a null as NULL.
QString columnLiteral(const Value& value, const Column& column, const TextQuoter& quote);

// How an UPDATE finds its row.
enum class RowMatch {
    // By the key, and by the value read for each column it changes (float
    // and double left out): a row someone else changed in one of those
    // columns since it was read is not found.
    KeyAndChangedColumns,
    // By the key alone: whatever others stored in the changed columns is
    // overwritten.
    Key,
};

// "INSERT INTO `t` (`a`, `b`) VALUES (..)", naming only the columns that
// hold a value, so the server's defaults fill the others.
QString insertStatement(const QString& table, const QList<Column>& columns, const QList<Value>& values,
                        const TextQuoter& quote);
// "UPDATE `t` SET `a`=.. WHERE <row>", setting the columns whose value
// differs from the one read; empty when none does.
QString updateStatement(const QString& table, const QList<Column>& columns, const QList<Value>& read,
                        const QList<Value>& values, const TextQuoter& quote,
                        RowMatch match = RowMatch::KeyAndChangedColumns);
// "DELETE FROM `t` WHERE <row>", the row found by its key.
QString deleteStatement(const QString& table, const QList<Column>& columns, const QList<Value>& read,
                        const TextQuoter& quote);
// "SELECT `a`, `b` FROM `t` WHERE <row>": the row as the table holds it now.
QString rowStatement(const QString& table, const QList<Column>& columns, const QList<Value>& read,
                     const TextQuoter& quote);

// True when the columns include the table's primary key. Without one, a row
// is found by the values of all its columns and the first such row stands
// for it ("... LIMIT 1").
bool hasPrimaryKey(const QList<Column>& columns);

} // namespace db
