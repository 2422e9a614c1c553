#pragma once

#include <QString>
#include <QtGlobal>

namespace db {

class Connection;

// A statement sent on a connection whose answer has not come yet.
struct PendingStatement {
    Connection& connection;
    const QString& holder;
    const QString& text;
};

// Who waits while a connection waits for the server: a window keeps its
// events going, shows what the statement waits for and can stop it. The
// connections talk to the server through the client library's
// non-blocking calls and hand every wait to the process's watcher; without
// one they block until the socket is ready, as a plain client does.
class WaitWatcher {
public:
    virtual ~WaitWatcher() = default;

    // Before a statement (or a change of database) is sent; throws to
    // refuse it (a stop was asked for between two statements).
    virtual void sending(Connection& connection) { Q_UNUSED(connection) }
    // Returns true once `socket` can be read (`forWrite`: written), false
    // when `timeoutMs` (-1: no limit) has passed first. Throws a db::Error
    // to give the statement up; the connection then closes its session.
    virtual bool await(const PendingStatement& statement, qintptr socket, bool forWrite, int timeoutMs) = 0;
};

// The process's watcher; nullptr for none.
void setWaitWatcher(WaitWatcher* watcher);
WaitWatcher* waitWatcher();

// Blocks until `socket` is ready (true) or `timeoutMs` has passed (false);
// -1 waits without limit.
bool socketReady(qintptr socket, bool forWrite, int timeoutMs);

// Ends every exchange on `socket` at once: what waits on it returns, and
// the server sees the client go.
void shutDownSocket(qintptr socket);

} // namespace db
