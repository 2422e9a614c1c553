#pragma once

#include "dbaccess/connection.h"

#include <QList>
#include <QString>

namespace db {

// One session on the server as its process list shows it.
struct ServerSession {
    qint64 id = 0;
    QString user;
    QString host; // without the client's port
    QString command;
    qint64 seconds = 0;
    QString state;
    QString statement; // its beginning; empty when it runs none

    // "connection 57, tarnel@WS-12, 'Locked' for 312 s: LOCK TABLES sbroj WRITE"
    QString description() const;
};

// A second session beside a run's, for what the run's own session cannot
// ask while its statement waits: who else uses a database, what a session
// is doing, and stopping its statement. It connects at its first read,
// with short time-outs of its own, so a server that has gone silent fails
// its reads instead of holding them.
class SessionMonitor {
public:
    // The connect and read time-out of the monitoring session.
    static constexpr int kAnswerSeconds = 5;

    // Reaches the server as `watched` does.
    explicit SessionMonitor(const ConnectionSettings& watched);

    // The sessions whose default database is `database`, other than the
    // monitor's and this process's own, the longest-running first.
    QList<ServerSession> sessionsUsing(const QString& database);
    // The session `id`; an id of 0 when it has ended.
    ServerSession session(qint64 id);
    // The tables of `database` that some session has open or locked.
    QStringList tablesInUse(const QString& database);
    // Stops the statement session `id` runs; the session stays.
    void killQuery(qint64 id);

    Connection& connection() { return connection_; }

private:
    QList<ServerSession> processList(const QString& condition);

    Connection connection_;
};

// The message of a statement that waited for a lock until the session's
// lock_wait_timeout: the tables of the connection's database that the
// statement names and that are in use, and the sessions using that
// database, read on a monitoring session. `serverText` is the server's own.
QString lockWaitTimeoutMessage(Connection& connection, const QString& statement, const QString& serverText);

} // namespace db
