/*
 * Builds information_schema query texts with the names placed verbatim between single quotes;
 * columnProbe extends the table probe's WHERE clause with the column.
 */
#include "dbaccess/probes.h"

namespace db {

QString schemaProbe(const QString& schema)
{
    return QStringLiteral("SELECT * FROM information_schema.schemata WHERE schema_name='%1'").arg(schema);
}

QString tableProbe(const QString& schema, const QString& table)
{
    return QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='%1' AND table_name='%2'")
        .arg(schema, table);
}

QString columnProbe(const QString& schema, const QString& table, const QString& column)
{
    return tableProbe(schema, table) + QStringLiteral(" AND column_name='%1'").arg(column);
}

QString leadingIndexProbe(const QString& schema, const QString& table, const QString& column)
{
    // seq_in_index=1 keeps only index entries where the column comes first, so an index in which
    // it comes later is no match.
    return QStringLiteral("SELECT * FROM information_schema.statistics WHERE table_schema='%1' AND table_name='%2' "
                          "AND column_name='%3' AND seq_in_index=1")
        .arg(schema, table, column);
}

} // namespace db
