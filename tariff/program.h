#pragma once

#include "dbaccess/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tariff {

// Where a value of a row inserted for a missing new code comes from.
struct Source {
    enum class From {
        Text,   // a fixed text
        OldRow, // a column of the old code's row of tarifi
        Pair,   // a column of the correspondence row being walked
    };
    From from;
    QString value; // the text, or the column name

    static Source text(const QString& t) { return {From::Text, t}; }
    static Source oldRow(const QString& column) { return {From::OldRow, column}; }
    static Source pair(const QString& column) { return {From::Pair, column}; }
};

// How a field of a built-in data row is written in its INSERT.
enum class Field {
    Code,   // between single quotes: '2002909100'
    Number, // as written: 25, 2.7
};

// A table of built-in rows that a pass loads into the current database and
// drops again at its end.
struct ScratchTable {
    QString name;   // of the table
    QString create; // creates it (MyISAM, cp1251, no key)
    QString insert; // one multi-row INSERT with every built-in row
    QString select; // all rows, in the order of its first column
    QString drop;   // drops it if it exists

    // The built-in rows the insert holds, for a plan that makes no table:
    // the data, its fields and the names of the columns they fill.
    const char* data = nullptr;
    QList<Field> fields;
    QStringList columns;
};

// The rate changes that follow the code walk in each pass of tariff-revise.
struct RateChanges {
    ScratchTable table;
    QString codeColumn; // the code whose rows get the rate
    QString rateColumn; // the new rate
    QString update;     // sets the rate (:cstapka, :tar) on every row of a code
};

// A column that must already be in tarifi before a pass may change anything
// in a database. Missing, the run stops with `message` (%1: the database).
struct RequiredColumn {
    QString column;
    QString message;
    QString advice; // what a plan says the administrator must do first
};

// Everything in which the two tariff programs differ: their statement texts,
// their built-in rows and the few choices of the window. The shared run
// (Run) and window (Window) take one of these and do the rest.
struct Program {
    QString name;            // title of message boxes, prefix on standard error
    int clientHeight = 160;  // the window is 563 wide
    bool connectsWithWindow; // session opens when the window is created,
                             // rather than at the first statement of the run

    QString markerColumn; // in tarifi: the database was updated, or its pass began
                          // (then one of its scratch tables is still there)
    std::optional<RequiredColumn> requiredColumn;

    ScratchTable pairs; // the correspondence rows
    QString oldCodeColumn;
    QString newCodeColumn;

    QString addMarker;  // adds the marker column to tarifi
    QString mark;       // marks every row of a present new code (:tar)
    QString insert;     // inserts a missing new code (:t1 :t2 :t3 :t4 :op :st :e :tar :ddv_)
    Source description; // :op of the insert
    Source rate;        // :st of the insert
    QString supersede;  // marks the rows of an old code (:tar)
    // The column whose 0 the supersede statement looks for and replaces.
    // The mark sets the marker column to 1, the insert writes 1 into both,
    // so a plan can tell which rows the supersede statement would find.
    QString supersedeColumn;

    std::optional<RateChanges> rateChanges;
};

// `head` ("INSERT INTO `t` VALUES") followed by one row per line of `data`
// (fields separated by spaces), the rows separated by commas, in the stored
// order: ('2002909100','2002909110',25). The data files are checked by their
// own tests; a malformed row would make the server refuse the statement.
QString valuesStatement(const QString& head, const char* data, const QList<Field>& fields);

// The rows of `data` as the scratch table's query returns them: sorted by
// the first field (stable, so rows with equal first fields keep their
// stored order), codes as texts, numbers as numbers.
QList<QList<db::Value>> builtInRows(const char* data, const QList<Field>& fields);

} // namespace tariff
