#include "tariff/program.h"

#include "tariff/datafile.h"

#include <QStringList>

namespace tariff {

QString valuesStatement(const QString& head, const char* data, const QList<Field>& fields)
{
    QStringList rows;
    for (const QStringList& values : dataRows(data)) {
        QStringList written;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const bool quoted = i < fields.size() && fields[i] == Field::Code;
            written << (quoted ? QLatin1Char('\'') + values[i] + QLatin1Char('\'') : values[i]);
        }
        rows << QLatin1Char('(') + written.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return head + QLatin1Char('\n') + rows.join(QStringLiteral(",\n"));
}

} // namespace tariff
