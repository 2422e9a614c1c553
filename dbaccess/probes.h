#pragma once

#include <QString>

namespace db {

// Texts of the probes of the server's information_schema. A probe is
// present when its query holds at least one row; its rows are never read.
QString schemaProbe(const QString& schema);
QString tableProbe(const QString& schema, const QString& table);
QString columnProbe(const QString& schema, const QString& table, const QString& column);
// The indexes of the table whose first column is `column`, one row each
// (column index_name).
QString leadingIndexProbe(const QString& schema, const QString& table, const QString& column);

} // namespace db
