/*
 * Turns a built-in data file into either the text of one multi-row INSERT or the rows of values a
 * plan uses instead. Both read lines and fields through dataRows and treat each field by the kind
 * listed at its position.
 */
#include "tariff/program.h"

#include "tariff/datafile.h"

#include <QStringList>

#include <algorithm>

namespace tariff {

QString valuesStatement(const QString& head, const char* data, const QList<Field>& fields)
{
    QStringList rows;
    for (const QStringList& values : dataRows(data)) {
        QStringList written;
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Fields beyond the listed kinds are written unquoted, like numbers.
            const bool quoted = i < fields.size() && fields[i] == Field::Code;
            written << (quoted ? QLatin1Char('\'') + values[i] + QLatin1Char('\'') : values[i]);
        }
        rows << QLatin1Char('(') + written.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return head + QLatin1Char('\n') + rows.join(QStringLiteral(",\n"));
}

QList<QList<db::Value>> builtInRows(const char* data, const QList<Field>& fields)
{
    QList<QList<db::Value>> rows;
    for (const QStringList& values : dataRows(data)) {
        QList<db::Value> row;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const bool number = i < fields.size() && fields[i] == Field::Number;
            // Fields beyond the listed kinds become texts.
            row << (number ? db::Value::fractional(values[i].toDouble()) : db::Value::text(values[i]));
        }
        rows << row;
    }
    // When first fields are codes they compare as text, so "10" sorts before "9"; rows with equal
    // first fields keep their file order.
    std::stable_sort(rows.begin(), rows.end(), [](const QList<db::Value>& a, const QList<db::Value>& b) {
        return a.first().asText() < b.first().asText();
    });
    return rows;
}

} // namespace tariff
