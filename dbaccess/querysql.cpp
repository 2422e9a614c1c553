/*
 * Turns a row's read and current values into INSERT, UPDATE, DELETE and SELECT texts for one
 * table. Names go between backticks and values through columnLiteral. The WHERE clause of the last
 * three comes from rowCondition, which finds the row by its primary key or, lacking one, by all
 * read values with LIMIT 1. columns, read and values are indexed alike, so each value list needs
 * at least as many entries as there are columns.
 */
#include "dbaccess/querysql.h"

#include <QRegularExpression>

namespace db {
namespace {

QString quoteName(const QString& name)
{
    // A backtick inside a name is doubled: a`b becomes `a``b`.
    QString escaped = name;
    escaped.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
}

bool looksNumeric(const QString& text)
{
    // Accepts, with surrounding blanks, signed integers, "5.", ".5" and exponents such as
    // "-1.5e3"; "1,5" and an empty text fail, so they go out quoted.
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$)"));
    return number.match(text).hasMatch();
}

QString equals(const Column& column, const Value& value, const TextQuoter& quote)
{
    // A NULL is compared with IS NULL, since = NULL matches no row.
    return value.isNull() ? quoteName(column.name) + QStringLiteral(" IS NULL")
                          : quoteName(column.name) + QLatin1Char('=') + columnLiteral(value, column, quote);
}

// The condition that finds the row read with `read`: its key, or without a
// key all its columns. `alsoCompare` adds columns whose read value must
// still be stored.
QString rowCondition(const QList<Column>& columns, const QList<Value>& read, const TextQuoter& quote,
                     const QList<int>& alsoCompare = {})
{
    const bool keyed = hasPrimaryKey(columns);
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i)
        if (!keyed || columns[i].isPrimaryKey() || alsoCompare.contains(i))
            parts.append(equals(columns[i], read[i], quote));
    // With key id and no extra columns this gives `id`=7; without a key, over columns a and b, it
    // gives `a`=1 AND `b` IS NULL LIMIT 1, the limit ending the whole statement.
    return parts.join(QStringLiteral(" AND ")) + (keyed ? QString() : QStringLiteral(" LIMIT 1"));
}

} // namespace

bool hasPrimaryKey(const QList<Column>& columns)
{
    return std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.isPrimaryKey(); });
}

QString columnLiteral(const Value& value, const Column& column, const TextQuoter& quote)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (column.isNumeric()) {
        if (value.kind() == Value::Kind::Whole || value.kind() == Value::Kind::Fractional)
            return value.toText();
        // A text that reads as a number goes into a numeric column unquoted, trimmed of blanks;
        // anything else falls through and ends quoted.
        if (value.kind() == Value::Kind::Text && looksNumeric(value.asText()))
            return value.asText().trimmed();
    }
    if (column.isDate()) {
        if (value.kind() == Value::Kind::Date)
            return QLatin1Char('\'') + value.asDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
        // A date-time value written to a date column loses its time.
        if (value.kind() == Value::Kind::DateTime)
            return QLatin1Char('\'') + value.asDateTime().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    }
    if (column.isDateTime() && value.kind() == Value::Kind::Date)
        return QLatin1Char('\'') + value.asDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'");
    return quote(value.toText());
}

QString insertStatement(const QString& table, const QList<Column>& columns, const QList<Value>& values,
                        const TextQuoter& quote)
{
    QStringList names, literals;
    for (int i = 0; i < columns.size(); ++i) {
        if (values[i].isNull())
            continue;
        names.append(quoteName(columns[i].name));
        literals.append(columnLiteral(values[i], columns[i], quote));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoteName(table), names.join(QStringLiteral(", ")), literals.join(QStringLiteral(", ")));
}

QString updateStatement(const QString& table, const QList<Column>& columns, const QList<Value>& read,
                        const QList<Value>& values, const TextQuoter& quote, RowMatch match)
{
    QStringList sets;
    QList<int> compared;
    for (int i = 0; i < columns.size(); ++i) {
        // Columns whose current value equals the read one stay out of SET and out of the
        // comparison.
        if (values[i] == read[i])
            continue;
        sets.append(quoteName(columns[i].name) + QLatin1Char('=') + columnLiteral(values[i], columns[i], quote));
        if (match == RowMatch::KeyAndChangedColumns && !columns[i].isInexact())
            compared.append(i);
    }
    if (sets.isEmpty())
        return {};
    // Key id=1 with name read as 'a' and now 'b' gives UPDATE `t` SET `name`='b' WHERE `id`=1 AND
    // `name`='a', so the row is found only if name still holds what was read.
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
        .arg(quoteName(table), sets.join(QStringLiteral(", ")), rowCondition(columns, read, quote, compared));
}

QString deleteStatement(const QString& table, const QList<Column>& columns, const QList<Value>& read,
                        const TextQuoter& quote)
{
    return QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteName(table), rowCondition(columns, read, quote));
}

QString rowStatement(const QString& table, const QList<Column>& columns, const QList<Value>& read,
                     const TextQuoter& quote)
{
    QStringList names;
    for (const Column& c : columns)
        names.append(quoteName(c.name));
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
        .arg(names.join(QStringLiteral(", ")), quoteName(table), rowCondition(columns, read, quote));
}

} // namespace db
