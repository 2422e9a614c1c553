#pragma once

// What a batch program checks right after taking the maintenance lock and
// before its first change: the server settings and account rights without
// which it would stop half way. A finding stops the start with a message
// that names the setting and the fix; nothing has changed by then.

#include "dbaccess/connection.h"
#include "dbaccess/error.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

// The rights a program needs on the tables of one database (a database the
// server does not have is skipped).
struct NeededPrivileges {
    QString schema;
    QStringList privileges; // as the server names them: "ALTER", "CREATE VIEW", ...
};

struct ServerNeeds {
    // The statements name tables in other letter cases than they were made
    // in, which needs lower_case_table_names 1 (or 2).
    bool tableNamesWithoutCase = false;
    QList<NeededPrivileges> privileges;
    // "schema.table": must be a base table where it exists, not a view.
    QStringList baseTables;
};

// The start is refused; message() lists every finding with its fix.
class PreflightRefused : public Error {
public:
    explicit PreflightRefused(const QStringList& findings);
};

// Reads the settings and the account's rights (read-only statements on
// `connection`) and returns what would stop the run, one finding each.
QStringList preflightFindings(Connection& connection, const ServerNeeds& needs);
// The same, and throws PreflightRefused when there is any finding.
void checkBeforeFirstChange(Connection& connection, const ServerNeeds& needs);

} // namespace db
