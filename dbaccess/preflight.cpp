/*
 * Collects, with read-only queries on one connection, the reasons a run would stop part way: a
 * case-sensitive table-name setting, named tables that exist but are not base tables, and needed
 * privileges the account lacks. preflightFindings returns them in that order, one message each
 * with its fix. checkBeforeFirstChange throws PreflightRefused carrying all of them, joined with
 * "; ", when the list is not empty.
 */
#include "dbaccess/preflight.h"

namespace db {
namespace {

// The current account as information_schema's privilege tables name their
// grantee: 'user'@'host'.
const QString kGrantee = QStringLiteral(
    "CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')");

// Gives a finding only when the server answers exactly "0"; an empty answer, or 1 or 2, gives an
// empty string, which the caller drops.
QString lowerCaseTableNamesFinding(Connection& connection)
{
    const ResultSet r =
        connection.query(QStringLiteral("SELECT @@lower_case_table_names"), QStringLiteral("qryTableNameCase"));
    if (r.rows.isEmpty() || r.rows.first().value(0).toText() != QLatin1String("0"))
        return {};
    return QStringLiteral(
        "The server compares table names with regard to letter case (lower_case_table_names=0), but the "
        "statements name tables as the main application does, in other cases than they were created (Norma, "
        "SBroj, ProformaU); set lower_case_table_names=1 in the server's configuration (section [mysqld]) and "
        "restart it (MySQL 8 takes it only when its data directory is created)");
}

// Each needed right on a database the server has, missing from the
// account's global, database and table grants.
QStringList privilegeFindings(Connection& connection, const QList<NeededPrivileges>& needs)
{
    // One SELECT of literals per schema and privilege, joined by UNION ALL into a derived table:
    // needs {a: ALTER, INDEX} give the two rows (a, ALTER) and (a, INDEX).
    QStringList wanted;
    for (const NeededPrivileges& n : needs)
        for (const QString& p : n.privileges)
            wanted << QStringLiteral("SELECT %1 AS db, %2 AS privilege")
                          .arg(connection.quote(n.schema), connection.quote(p));
    // With no needs at all, no statement is sent.
    if (wanted.isEmpty())
        return {};
    // A wanted row is kept when its database exists and no global, database or table grant to the
    // current account carries that privilege. The database grant is matched with LIKE because its
    // schema name may be a pattern with % or _. %2 appears several times, and arg() fills each
    // one.
    const QString text =
        QStringLiteral("SELECT w.db, w.privilege, %2 AS grantee FROM (%1) w "
                       "WHERE w.db IN (SELECT schema_name FROM information_schema.schemata) "
                       "AND NOT EXISTS (SELECT * FROM information_schema.user_privileges u "
                       "WHERE u.grantee = %2 AND u.privilege_type = w.privilege) "
                       "AND NOT EXISTS (SELECT * FROM information_schema.schema_privileges s "
                       "WHERE s.grantee = %2 AND w.db LIKE s.table_schema AND s.privilege_type = w.privilege) "
                       "AND NOT EXISTS (SELECT * FROM information_schema.table_privileges t "
                       "WHERE t.grantee = %2 AND t.table_schema = w.db AND t.privilege_type = w.privilege) "
                       "ORDER BY w.db, w.privilege")
            .arg(wanted.join(QStringLiteral(" UNION ALL ")), kGrantee);
    const ResultSet missing = connection.query(text, QStringLiteral("qryPrivileges"));
    QStringList findings;
    for (const QList<Value>& row : missing.rows) {
        findings << QStringLiteral("The account %3 lacks the %2 privilege on the database %1, which the run needs; "
                                   "an administrator can give it with GRANT %2 ON `%1`.* TO %3")
                        .arg(row.value(0).toText(), row.value(1).toText(), row.value(2).toText());
    }
    return findings;
}

QStringList baseTableFindings(Connection& connection, const QStringList& tables)
{
    QStringList findings;
    for (const QString& qualified : tables) {
        // Splits at the first full stop: "s.t" gives s and t, and a name with no full stop gives
        // itself as the schema and an empty table.
        const QString schema = qualified.section(QLatin1Char('.'), 0, 0);
        const QString table = qualified.section(QLatin1Char('.'), 1);
        const ResultSet r = connection.query(
            QStringLiteral("SELECT table_type FROM information_schema.tables WHERE table_schema=%1 AND table_name=%2")
                .arg(connection.quote(schema), connection.quote(table)),
            QStringLiteral("qryTableType"));
        // A table the server does not have is no finding; only an existing object of another type
        // is, such as VIEW (shown lowered as "view").
        if (r.rows.isEmpty() || r.rows.first().value(0).toText() == QLatin1String("BASE TABLE"))
            continue;
        findings << QStringLiteral("%1 is a %2, not a table: the run adds a column and an index to it and would "
                                   "stop half way; put the table %3 back in place of it")
                        .arg(qualified, r.rows.first().value(0).toText().toLower(), table);
    }
    return findings;
}

} // namespace

PreflightRefused::PreflightRefused(const QStringList& findings)
    : Error(findings.join(QStringLiteral("; ")) + QStringLiteral(". The run has changed nothing."))
{
}

QStringList preflightFindings(Connection& connection, const ServerNeeds& needs)
{
    QStringList findings;
    if (needs.tableNamesWithoutCase)
        if (const QString f = lowerCaseTableNamesFinding(connection); !f.isEmpty())
            findings << f;
    findings << baseTableFindings(connection, needs.baseTables);
    findings << privilegeFindings(connection, needs.privileges);
    return findings;
}

void checkBeforeFirstChange(Connection& connection, const ServerNeeds& needs)
{
    const QStringList findings = preflightFindings(connection, needs);
    if (!findings.isEmpty())
        throw PreflightRefused(findings);
}

} // namespace db
