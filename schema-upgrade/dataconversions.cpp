/*
 * Foresees what the upgrade's column type changes would do to values already stored, before any
 * ALTER runs. For each target column it reads the current definition from information_schema,
 * derives the kinds of misfit that the current type can hold, and counts the offending rows with
 * one query per kind, keeping the first few key values as examples. The server's session sql_mode
 * then decides whether such values would stop the run or be stored changed with a warning, and
 * that decides the text of the consequence.
 */
#include "schema-upgrade/dataconversions.h"

namespace upgrade {
namespace {

constexpr int kKeysShown = 5;

// A column of the table as information_schema.columns describes it.
struct CurrentColumn {
    QString name;
    QString dataType;   // "varchar", "decimal", "int", ...
    // A length, precision or scale of -1 stands for a NULL in information_schema: the column has
    // no such property.
    qint64 length = -1; // characters; -1 for no text
    int precision = -1; // -1 for no decimal
    int scale = -1;
    bool nullable = false;
    bool primaryKey = false;
};

QList<CurrentColumn> currentColumns(db::Connection& connection, const QString& schema, const QString& table)
{
    const db::ResultSet r = connection.query(
        QStringLiteral("SELECT column_name, data_type, character_maximum_length, numeric_precision, numeric_scale, "
                       "is_nullable, column_key FROM information_schema.columns WHERE table_schema=%1 AND "
                       "table_name=%2 ORDER BY ordinal_position")
            .arg(connection.quote(schema), connection.quote(table)),
        QStringLiteral("qryColumnTypes"));
    QList<CurrentColumn> out;
    for (const QList<db::Value>& row : r.rows) {
        CurrentColumn c;
        c.name = row.value(0).toText();
        c.dataType = row.value(1).toText().toLower();
        c.length = row.value(2).isNull() ? -1 : row.value(2).toText().toLongLong();
        c.precision = row.value(3).isNull() ? -1 : row.value(3).toText().toInt();
        c.scale = row.value(4).isNull() ? -1 : row.value(4).toText().toInt();
        c.nullable = row.value(5).toText() == QLatin1String("YES");
        c.primaryKey = row.value(6).toText() == QLatin1String("PRI");
        out.append(c);
    }
    return out;
}

QString identifier(const QString& name)
{
    // Doubling an embedded backquote keeps a name with one inside a single quoted identifier.
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

// One kind of misfit: the condition a row meets, when the current type can hold such a value.
struct Misfit {
    DataChange::Kind kind;
    QString condition;
};

QList<Misfit> possibleMisfits(const ColumnType& type, const CurrentColumn& now)
{
    const QString c = identifier(now.name);
    QList<Misfit> out;
    // A NULL check is only needed when the target refuses NULL and the current column allows it.
    if (type.notNull && now.nullable)
        out.append({DataChange::Kind::NullRefused, QStringLiteral("%1 IS NULL").arg(c)});
    switch (type.kind) {
    case ColumnType::Kind::Text:
        // A current type with no character length (a number, say) may hold texts of any length
        // when converted, so it is checked too.
        if (now.length < 0 || now.length > type.length)
            out.append({DataChange::Kind::TooLong, QStringLiteral("CHAR_LENGTH(%1) > %2").arg(c).arg(type.length)});
        break;
    case ColumnType::Kind::Decimal: {
        // Only an exact decimal has a known precision and scale; any other current type is checked
        // for both rounding and range.
        const bool exact = now.dataType == QLatin1String("decimal");
        if (!exact || now.scale > type.scale)
            out.append({DataChange::Kind::Rounded, QStringLiteral("%1 <> ROUND(%1, %2)").arg(c).arg(type.scale)});
        // The target holds length minus scale integer digits; with decimal(10,2) that is 8, so the
        // condition is ABS(ROUND(c, 2)) >= 100000000, while a current decimal(12,2) with 10
        // integer digits is checked and a decimal(8,2) is not.
        if (!exact || now.precision - now.scale > type.length - type.scale)
            out.append({DataChange::Kind::OutOfRange,
                        QStringLiteral("ABS(ROUND(%1, %2)) >= 1%3")
                            .arg(c)
                            .arg(type.scale)
                            .arg(QString(type.length - type.scale, QLatin1Char('0')))});
        break;
    }
    case ColumnType::Kind::WholeNumber:
        // A tinyint column gets no range check; any other current type is compared with the
        // target's lowest and highest value.
        if (now.dataType != QLatin1String("tinyint"))
            out.append({DataChange::Kind::OutOfRange,
                        QStringLiteral("%1 NOT BETWEEN %2 AND %3").arg(c).arg(type.lowest).arg(type.highest)});
        break;
    }
    return out;
}

} // namespace

QString DataChange::kindWord() const
{
    switch (kind) {
    case Kind::TooLong:
        return QStringLiteral("too long");
    case Kind::NullRefused:
        return QStringLiteral("NULL refused");
    case Kind::OutOfRange:
        return QStringLiteral("out of range");
    case Kind::Rounded:
        // Rounded falls out of the switch to the final return, which also answers any value
        // outside the enum.
        break;
    }
    return QStringLiteral("rounded");
}

QString DataChange::text() const
{
    const QString values = count == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(count);
    QString what;
    switch (kind) {
    case Kind::TooLong:
        what = QStringLiteral("%1 too long for %2, would be cut").arg(values, newType);
        break;
    case Kind::NullRefused:
        what = QStringLiteral("%1 NULL, which %2 refuses: would be replaced by %3")
                   .arg(values, newType,
                        newType.startsWith(QLatin1String("varchar")) ? QStringLiteral("an empty text")
                                                                     : QStringLiteral("0"));
        break;
    case Kind::OutOfRange:
        what = QStringLiteral("%1 out of range for %2, would be clamped").arg(values, newType);
        break;
    case Kind::Rounded:
        // The scale is read from the type text: "decimal(10,2)" gives "2)" after the comma and "2"
        // before the bracket.
        what = QStringLiteral("%1 rounded to %2 decimals")
                   .arg(values)
                   .arg(newType.section(QLatin1Char(','), 1).section(QLatin1Char(')'), 0, 0));
        break;
    }
    QString out = QStringLiteral("%1: %2").arg(column, what);
    // With count 7 and five keys shown, the tail reads "(id 1, 2, 3, 4, 5, ...)"; when every key
    // is shown there is no ellipsis.
    if (!keys.isEmpty())
        out += QStringLiteral(" (%1 %2%3)")
                   .arg(keyColumn, keys.join(QStringLiteral(", ")),
                        count > static_cast<quint64>(keys.size()) ? QStringLiteral(", ...") : QString());
    return out;
}

QList<DataChange> foreseeDataChanges(db::Connection& connection, const QString& schema,
                                     const std::vector<ColumnType>& columns)
{
    QList<DataChange> out;
    QString table;
    QList<CurrentColumn> current;
    for (const ColumnType& type : columns) {
        // Current columns are re-read only when the table changes, so entries of one table that
        // sit next to each other share one information_schema query.
        if (table != QLatin1String(type.table)) {
            table = QString::fromLatin1(type.table);
            current = currentColumns(connection, schema, table);
        }
        QString key;
        int keyParts = 0;
        for (const CurrentColumn& c : current)
            if (c.primaryKey) {
                key = c.name;
                ++keyParts;
            }
        // Example keys are shown only for a single-column primary key; a composite key or none
        // gives an empty key and the query selects NULL instead.
        if (keyParts != 1)
            key.clear();
        for (const CurrentColumn& now : current) {
            // The target column is matched by name regardless of case; a column missing from the
            // table yields no misfits.
            if (now.name.compare(QLatin1String(type.column), Qt::CaseInsensitive) != 0)
                continue;
            for (const Misfit& m : possibleMisfits(type, now)) {
                // GROUP_CONCAT joins the offending keys in key order and SUBSTRING_INDEX keeps up
                // to the first kKeysShown of them.
                const QString keys = key.isEmpty()
                    ? QStringLiteral("NULL")
                    : QStringLiteral("SUBSTRING_INDEX(GROUP_CONCAT(%1 ORDER BY %1 SEPARATOR ','), ',', %2)")
                          .arg(identifier(key))
                          .arg(kKeysShown);
                const db::ResultSet r =
                    connection.query(QStringLiteral("SELECT COUNT(*), %1 FROM %2.%3 WHERE %4")
                                         .arg(keys, identifier(schema), identifier(table), m.condition),
                                     QStringLiteral("qryMisfits"));
                // An empty result counts as zero, and zero-count misfits add no entry.
                const quint64 count = r.rows.isEmpty() ? 0 : r.rows.first().value(0).toText().toULongLong();
                if (count == 0)
                    continue;
                const db::Value shown = r.rows.first().value(1);
                out.append({type.name(), m.kind, type.typeText(), count, key,
                            shown.isNull() ? QStringList() : shown.toText().split(QLatin1Char(','))});
            }
        }
    }
    return out;
}

ServerOnMisfit serverOnMisfit(db::Connection& connection)
{
    const db::ResultSet r = connection.query(QStringLiteral("SELECT @@SESSION.sql_mode"), QStringLiteral("qrySqlMode"));
    const QString mode = r.rows.isEmpty() ? QString() : r.rows.first().value(0).toText();
    // Either strict flag in the session mode makes the server refuse a misfitting statement; any
    // other mode, even an empty one, counts as changing values with a warning.
    return mode.contains(QLatin1String("STRICT_TRANS_TABLES")) || mode.contains(QLatin1String("STRICT_ALL_TABLES"))
        ? ServerOnMisfit::RefusesStatement
        : ServerOnMisfit::ChangesWithWarning;
}

bool stopsTheRun(ServerOnMisfit behaviour, const QList<DataChange>& changes)
{
    // Without a strict mode nothing stops the run; with one, a single change that stops a strict
    // run is enough.
    if (behaviour != ServerOnMisfit::RefusesStatement)
        return false;
    for (const DataChange& c : changes)
        if (c.stopsAStrictRun())
            return true;
    return false;
}

QString consequence(ServerOnMisfit behaviour, const QList<DataChange>& changes)
{
    if (stopsTheRun(behaviour, changes))
        return QStringLiteral("the server's sql_mode is strict: it refuses the statement, and the run would stop at "
                              "this step on every start until these values are corrected");
    // Reached with a strict mode when none of the changes stop the run.
    if (behaviour == ServerOnMisfit::RefusesStatement)
        return QStringLiteral("the server rounds them in every sql_mode, with a note");
    return QStringLiteral("the server's sql_mode is not strict: it would store them changed, with a warning");
}

} // namespace upgrade
