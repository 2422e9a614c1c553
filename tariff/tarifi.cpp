/*
 * Carries out each step of a pass on tarifi through the named holders of Statements. Changes go
 * through the executor, which returns the count of rows the walks record, and lookups rebind and
 * reopen a query. PlannedTarifi keeps the reads but answers the changes from its own per-code
 * record of which rows the supersede statement would still find. A plan therefore reports counts
 * without writing. Correspondence and rate rows are read into DataRows, column names plus rows,
 * looked up by name.
 */
#include "tariff/tarifi.h"

#include "dbaccess/error.h"

namespace tariff {
namespace {

// Reopens the query and copies every row, keeping the query's column names so that field() can
// find values by name. An empty result still carries its columns.
DataRows readAll(db::Query& query)
{
    query.reopen();
    DataRows out;
    for (const db::Column& c : query.columns())
        out.columns << c.name;
    for (int r = 0; r < query.rowCount(); ++r) {
        QList<db::Value> row;
        for (int c = 0; c < out.columns.size(); ++c)
            row << query.value(r, c);
        out.rows << row;
    }
    return out;
}

// The plan's rows come from the program's built-in text, parsed with the table's field kinds,
// under the scratch table's column names.
DataRows builtIn(const ScratchTable& table)
{
    return {table.columns, builtInRows(table.data, table.fields)};
}

} // namespace

// An unknown column name throws ProgrammingError; row has to lie within rows.
db::Value DataRows::field(int row, const QString& column) const
{
    const auto index = columns.indexOf(column);
    if (index < 0)
        throw db::ProgrammingError(QStringLiteral("Field '%1' not found").arg(column));
    return rows.at(row).at(index);
}

Tarifi::Tarifi(const Program& program, Statements& statements, db::Executor& executor)
    : program_(program), s_(statements), executor_(executor)
{
}

DataRows Tarifi::loadPairs()
{
    // A pass that failed before adding the marker column leaves its
    // correspondence table behind; without this every later start would
    // fail creating it.
    executor_.execute(s_.dropPairs);
    // Creates and then fills the table, so its rows always come from the built-in data; the select
    // orders them by old code.
    executor_.execute(s_.createPairs);
    executor_.execute(s_.fillPairs);
    return readAll(s_.pairs);
}

// Rereads the scratch correspondence table as it stands, without dropping or refilling it.
DataRows Tarifi::readPairsAgain()
{
    return readAll(s_.pairs);
}

// Unlike loadPairs, this does not drop first; a resumed pass has the run drop a leftover rate
// table before it gets here.
DataRows Tarifi::loadRates()
{
    Statements::RateStatements& r = *s_.rates;
    executor_.execute(r.createRates);
    executor_.execute(r.fillRates);
    return readAll(r.rates);
}

void Tarifi::addMarker()
{
    executor_.execute(s_.addMarker);
}

void Tarifi::addCodeIndex()
{
    executor_.execute(s_.addCodeIndex);
}

void Tarifi::dropCodeIndex()
{
    executor_.execute(s_.dropCodeIndex);
}

// Drops the correspondence table and, for a program with rate changes, the rate table as well.
void Tarifi::dropScratchTables()
{
    executor_.execute(s_.dropPairs);
    dropRates();
}

void Tarifi::dropRates()
{
    if (s_.rates)
        executor_.execute(s_.rates->dropRates);
}

// Binds the code to the first parameter and reruns the lookup; present() tells whether tarifi has
// any row with that code.
bool Tarifi::hasCode(const db::Value& code)
{
    s_.newCodeRows.bind(0, code);
    s_.newCodeRows.reopen();
    return s_.newCodeRows.present();
}

// Leaves oldCodeRows on the old code's rows, which insert and insertValue read next.
bool Tarifi::hasOldCode(const db::Value& code)
{
    s_.oldCodeRows.bind(0, code);
    s_.oldCodeRows.reopen();
    return s_.oldCodeRows.present();
}

quint64 Tarifi::mark(const db::Value& newCode)
{
    s_.markNewCode.bind(0, newCode);
    return executor_.execute(s_.markNewCode);
}

// Has to follow a hasOldCode call that found this pair's old code, since em, ddv and any old-row
// source are read from that lookup.
void Tarifi::insert(const db::Value& newCode, const DataRows& pairs, int pair)
{
    db::Command& insert = s_.insertNewCode;
    const QString code = newCode.toText();
    // Splits the code into parts of 4, 2, 2 and 2 characters. A ten-character code 0101210000
    // gives 0101, 21, 00 and 00, and a shorter code gives shorter or empty parts.
    insert.bind(0, db::Value::text(code.mid(0, 4)));
    insert.bind(1, db::Value::text(code.mid(4, 2)));
    insert.bind(2, db::Value::text(code.mid(6, 2)));
    insert.bind(3, db::Value::text(code.mid(8, 2)));
    insert.bind(4, insertValue(program_.description, pairs, pair));
    insert.bind(5, insertValue(program_.rate, pairs, pair));
    insert.bind(6, s_.oldCodeRows.field(QStringLiteral("em")));
    insert.bind(7, newCode);
    insert.bind(8, s_.oldCodeRows.field(QStringLiteral("ddv")));
    executor_.execute(insert);
}

// Picks the value by source: the fixed text itself, a column of the old code's row, or a column of
// the current correspondence row.
db::Value Tarifi::insertValue(const Source& source, const DataRows& pairs, int pair)
{
    switch (source.from) {
    case Source::From::Text:
        return db::Value::text(source.value);
    case Source::From::OldRow:
        return s_.oldCodeRows.field(source.value);
    case Source::From::Pair:
        return pairs.field(pair, source.value);
    }
    // Reached only if source.from holds no listed enumerator; gives a default Value.
    return {};
}

quint64 Tarifi::setRate(const db::Value& code, const db::Value& rate)
{
    Statements::RateStatements& r = *s_.rates;
    r.setRate.bind(0, rate);
    r.setRate.bind(1, code);
    return executor_.execute(r.setRate);
}

quint64 Tarifi::supersede(const db::Value& oldCode)
{
    s_.supersedeOldCode.bind(0, oldCode);
    return executor_.execute(s_.supersedeOldCode);
}

QHash<QString, WalkedCode> Tarifi::readWalked()
{
    // The walk writes an inserted row's description as a fixed text or
    // copies it; only a fixed text tells an inserted row from a marked one.
    const bool fixedDescription = program_.description.from == Source::From::Text;
    db::Query& read = s_.walked;
    read.reopen();
    QHash<QString, WalkedCode> out;
    for (int r = 0; r < read.rowCount(); ++r) {
        const db::Value code = read.value(r, 0);
        // A null code has no key to count it under.
        if (code.isNull())
            continue;
        const db::Value opis = read.value(r, 1);
        WalkedCode& walked = out[code.toText()];
        ++walked.rows;
        // Recomputed on each row, so a code that reaches a second row ends false. Only a code with
        // exactly one marked row whose opis equals the fixed text looks inserted.
        walked.looksInserted =
            walked.rows == 1 && fixedDescription && !opis.isNull() && opis.toText() == program_.description.value;
    }
    return out;
}

PlannedTarifi::PlannedTarifi(const Program& program, Statements& statements)
    : Tarifi(program, statements, db::Executor::direct())
{
}

DataRows PlannedTarifi::loadPairs()
{
    // A pass begins: what was read or worked out belongs to the last database.
    rows_.clear();
    return builtIn(program_.pairs);
}

DataRows PlannedTarifi::readPairsAgain()
{
    return builtIn(program_.pairs);
}

DataRows PlannedTarifi::loadRates()
{
    return builtIn(program_.rateChanges->table);
}

// Memoises by code text, shared by the new-code and old-code lookups. The first call reads tarifi;
// later calls return the same list. mark, insert and supersede edit that list, so later answers
// reflect the planned changes.
QList<bool>& PlannedTarifi::rowsOf(const db::Value& code, db::Query& read)
{
    const QString key = code.toText();
    auto it = rows_.find(key);
    if (it != rows_.end())
        return *it;
    // The code's rows as tarifi holds them now: whether the supersede
    // statement would find each (its column holds 0). A supersede column
    // that the pass itself adds (the marker column) starts at 0 on every row.
    read.bind(0, code);
    read.reopen();
    const int column = read.columnIndex(program_.supersedeColumn);
    QList<bool> rows;
    for (int r = 0; r < read.rowCount(); ++r) {
        // A query without the supersede column counts every row as 0. A null value counts as not
        // found. Otherwise the value is compared as an integer, so "0" is found and "2" is not.
        const db::Value v = column < 0 ? db::Value::whole(0) : read.value(r, column);
        rows << (!v.isNull() && v.toText().toLongLong() == 0);
    }
    return *rows_.insert(key, rows);
}

bool PlannedTarifi::hasCode(const db::Value& code)
{
    return !rowsOf(code, s_.newCodeRows).isEmpty();
}

bool PlannedTarifi::hasOldCode(const db::Value& code)
{
    return !rowsOf(code, s_.oldCodeRows).isEmpty();
}

quint64 PlannedTarifi::mark(const db::Value& newCode)
{
    QList<bool>& rows = rowsOf(newCode, s_.newCodeRows);
    // Marked rows stop being found only when the mark writes the supersede column. In remap both
    // are y2022; in revise the mark writes y2022_1 while supersede reads y2022.
    if (program_.markerColumn == program_.supersedeColumn)
        rows.fill(false); // the mark writes 1
    return static_cast<quint64>(rows.size());
}

// Adds one row that supersede will not find; the inserted values are not worked out.
void PlannedTarifi::insert(const db::Value& newCode, const DataRows&, int)
{
    rowsOf(newCode, s_.newCodeRows).append(false); // the insert writes 1
}

// Counts every row of the code, as the update matches all rows with that code.
quint64 PlannedTarifi::setRate(const db::Value& code, const db::Value&)
{
    return static_cast<quint64>(rowsOf(code, s_.newCodeRows).size());
}

// Clears each found row, so a second supersede of the same old code, as from a duplicate pair,
// finds 0.
quint64 PlannedTarifi::supersede(const db::Value& oldCode)
{
    quint64 found = 0;
    for (bool& zero : rowsOf(oldCode, s_.oldCodeRows))
        if (zero) {
            zero = false;
            ++found;
        }
    return found;
}

} // namespace tariff
