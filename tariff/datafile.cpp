/*
 * Reads the bytes as Latin-1, splits them at newlines and each line at runs of spaces, and drops
 * lines that yield no field.
 */
#include "tariff/datafile.h"

namespace tariff {

QList<QStringList> dataRows(QByteArrayView text)
{
    QList<QStringList> rows;
    for (const QString& line : QString::fromLatin1(text).split(QLatin1Char('\n'))) {
        QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!fields.isEmpty())
            rows.append(std::move(fields));
    }
    return rows;
}

} // namespace tariff
