/*
 * Reads the server's process list and open tables on a separate monitoring session, and turns them
 * into session descriptions and a lock-wait message. Each SessionMonitor copies the watched
 * connection's settings but drops the default database and shortens the connect and read
 * time-outs, so its queries fail within kAnswerSeconds when the server is silent. processList() is
 * the one query behind sessionsUsing() and session(). lockWaitTimeoutMessage() builds a throwaway
 * monitor, matches the tables in use against the statement's text and lists the other sessions;
 * when any monitor read throws Error, it falls back to the server's text.
 */
#include "dbaccess/sessionmonitor.h"

#include "dbaccess/error.h"

#include <QRegularExpression>

namespace db {
namespace {

ConnectionSettings monitoringSettings(ConnectionSettings settings)
{
    // The monitor's queries name their database themselves (information_schema, SHOW OPEN TABLES
    // FROM), so it needs no default one.
    settings.database.clear();
    settings.connectTimeoutSeconds = SessionMonitor::kAnswerSeconds;
    settings.readTimeoutSeconds = SessionMonitor::kAnswerSeconds;
    return settings;
}

// The process list's host is "name:port" for a TCP client.
QString withoutPort(const QString& host)
{
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    return colon > 0 && !host.endsWith(QLatin1Char(']')) ? host.left(colon) : host;
}

QString quotedName(const QString& name)
{
    // Backticks inside the name are doubled, so the name a`b becomes `a``b`.
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

bool names(const QString& statement, const QString& table)
{
    // The table must stand as a whole word, optionally backquoted, where letters, digits,
    // underscore and $ are word characters: "t1" matches "UPDATE t1 SET" and "`t1`" but not "t12".
    const QRegularExpression word(QStringLiteral("(^|[^\\w$])`?%1`?($|[^\\w$])").arg(QRegularExpression::escape(table)),
                                  QRegularExpression::CaseInsensitiveOption);
    return word.match(statement).hasMatch();
}

QString tablesNamed(const QStringList& tables, const QString& database)
{
    // With no matched table, the message falls back to the database as a whole.
    if (tables.isEmpty())
        return QStringLiteral("A table of %1 that the statement needs is").arg(database);
    if (tables.size() == 1)
        return QStringLiteral("Table %1 is").arg(tables.first());
    return QStringLiteral("Tables %1 are").arg(tables.join(QStringLiteral(", ")));
}

} // namespace

QString ServerSession::description() const
{
    // A session with no state shows its command instead.
    const QString doing = state.isEmpty() ? command : state;
    QString text = QStringLiteral("connection %1, %2@%3, '%4' for %5 s").arg(id).arg(user, host, doing).arg(seconds);
    if (!statement.isEmpty())
        text += QStringLiteral(": ") + statement;
    return text;
}

SessionMonitor::SessionMonitor(const ConnectionSettings& watched)
    : connection_(QStringLiteral("monitor"), monitoringSettings(watched))
{
    // Its own reads are short: they block, unless a watcher takes them on.
    connection_.setWatched(false);
}

QList<ServerSession> SessionMonitor::processList(const QString& condition)
{
    // TIME descending puts the longest-running session first, and ID breaks ties; only the first
    // 80 characters of each statement are read. `condition` is pasted in as SQL, so callers must
    // quote any value in it.
    const ResultSet result = connection_.query(
        QStringLiteral(
            "SELECT ID, USER, HOST, COMMAND, TIME, STATE, LEFT(INFO, 80) FROM information_schema.PROCESSLIST "
            "WHERE %1 ORDER BY TIME DESC, ID")
            .arg(condition),
        QStringLiteral("processList"));
    QList<ServerSession> sessions;
    for (const QList<Value>& row : result.rows) {
        ServerSession s;
        s.id = row[0].toText().toLongLong();
        s.user = row[1].toText();
        s.host = withoutPort(row[2].toText());
        s.command = row[3].toText();
        s.seconds = row[4].toText().toLongLong();
        // A NULL state or statement stays empty; simplified() collapses a statement's line breaks
        // and runs of spaces into single spaces.
        s.state = row[5].isNull() ? QString() : row[5].toText();
        s.statement = row[6].isNull() ? QString() : row[6].toText().simplified();
        sessions.append(s);
    }
    return sessions;
}

QList<ServerSession> SessionMonitor::sessionsUsing(const QString& database)
{
    // Leaves out the monitor's own session and each id Connection::processSessionIds() returns, so
    // only other clients are listed.
    QStringList own{QStringLiteral("CONNECTION_ID()")};
    for (qint64 id : Connection::processSessionIds())
        own << QString::number(id);
    return processList(
        QStringLiteral("DB = %1 AND ID NOT IN (%2)").arg(connection_.quote(database), own.join(QStringLiteral(", "))));
}

ServerSession SessionMonitor::session(qint64 id)
{
    // No row makes value(0) return a default-constructed ServerSession.
    return processList(QStringLiteral("ID = %1").arg(id)).value(0);
}

QStringList SessionMonitor::tablesInUse(const QString& database)
{
    const ResultSet result =
        connection_.query(QStringLiteral("SHOW OPEN TABLES FROM %1 WHERE In_use > 0").arg(quotedName(database)),
                          QStringLiteral("openTables"));
    QStringList tables;
    // Column 1 of SHOW OPEN TABLES is the table name; column 0 is the database.
    for (const QList<Value>& row : result.rows)
        tables << row.value(1).toText();
    return tables;
}

void SessionMonitor::killQuery(qint64 id)
{
    connection_.execute(QStringLiteral("KILL QUERY %1").arg(id), QStringLiteral("killQuery"));
}

QString lockWaitTimeoutMessage(Connection& connection, const QString& statement, const QString& serverText)
{
    const QString database = connection.database();
    const int waited = connection.settings().lockWaitTimeoutSeconds;
    try {
        // A fresh monitor for each message: it connects at its first read and is dropped on
        // return.
        SessionMonitor monitor(connection.settings());
        QStringList tables;
        // Only in-use tables that the statement text names are kept: with t1 and t2 in use,
        // "UPDATE t1 SET ..." gives "Table t1 is".
        for (const QString& table : monitor.tablesInUse(database))
            if (names(statement, table))
                tables << table;
        const QList<ServerSession> others = monitor.sessionsUsing(database);
        QStringList who;
        for (const ServerSession& s : others)
            who << s.description();
        const QString after = QStringLiteral(" (waited %1 s: %2)").arg(waited).arg(serverText);
        // No other session uses the database any more, so the lock was let go after the wait.
        if (who.isEmpty())
            return QStringLiteral("%1 in use by a session that has let go of it since; start again%2")
                .arg(tablesNamed(tables, database), after);
        return QStringLiteral("%1 in use by %2: %3. Close the main application there and start again%4")
            .arg(tablesNamed(tables, database),
                 who.size() == 1 ? QStringLiteral("another session") : QStringLiteral("other sessions"),
                 who.join(QStringLiteral("; ")), after);
    } catch (const Error& error) {
        // A failed monitor read still yields the server's text and the wait, plus why the sessions
        // are missing.
        return QStringLiteral("%1 (waited %2 s; the sessions using %3 could not be read: %4)")
            .arg(serverText)
            .arg(waited)
            .arg(database, error.text());
    }
}

} // namespace db
