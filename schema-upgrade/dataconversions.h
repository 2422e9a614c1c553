#pragma once

// What the server would do to stored values when a step redefines their
// columns: the rows whose value does not fit the new type, counted with
// read-only queries before anything is sent.

#include "schema-upgrade/steplist.h"

#include "dbaccess/connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace upgrade {

struct DataChange {
    enum class Kind {
        TooLong,     // a text longer than the new length: cut
        NullRefused, // NULL where the new type takes none: replaced by '' or 0
        OutOfRange,  // a number beyond the new precision or range: clamped
        Rounded,     // more decimals than the new scale: rounded
    };
    QString column; // "vgradeni.cena"
    Kind kind = Kind::TooLong;
    QString newType;   // "decimal(10,5) NOT NULL"
    quint64 count = 0; // rows
    QString keyColumn; // the table's primary key; empty when it has none of one column
    QStringList keys;  // up to five, lowest first

    // A strict server refuses the statement for such a value; a rounding it makes
    // in every mode, with a note.
    bool stopsAStrictRun() const { return kind != Kind::Rounded; }
    // "vgradeni.cena: 3 values rounded to 5 decimals (id 4, 9, 12)"
    QString text() const;
    QString kindWord() const; // "too long", "NULL refused", "out of range", "rounded"
};

// What the server does with values that do not fit, under the session's sql_mode.
enum class ServerOnMisfit {
    ChangesWithWarning, // no strict mode: stores the changed value and warns
    RefusesStatement,   // STRICT_TRANS_TABLES or STRICT_ALL_TABLES: the statement fails
};

// Counts, in `schema`, the stored values of each column that would not fit
// its new type. Sends only reads: the table's columns from
// information_schema.columns, then one count per kind of misfit the
// current type allows (a column already narrower than the new type needs
// none). Columns the table does not have are skipped.
QList<DataChange> foreseeDataChanges(db::Connection& connection, const QString& schema,
                                     const std::vector<ColumnType>& columns);

// The session's sql_mode, read with one statement.
ServerOnMisfit serverOnMisfit(db::Connection& connection);

// A strict server refuses the statement for one of `changes` (a rounding
// it makes in every mode).
bool stopsTheRun(ServerOnMisfit behaviour, const QList<DataChange>& changes);
// What the server would do with `changes`, in words: refuse the statement
// and stop the run, or store them changed with a warning.
QString consequence(ServerOnMisfit behaviour, const QList<DataChange>& changes);

} // namespace upgrade
