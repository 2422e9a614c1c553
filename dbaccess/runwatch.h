#pragma once

#include "dbaccess/sessionmonitor.h"
#include "dbaccess/statementwait.h"

#include <QElapsedTimer>
#include <QObject>
#include <exception>
#include <memory>

class QEventLoop;

namespace db {

// What a statement that has waited a while is doing, as the monitoring
// session last read it.
struct WaitReport {
    QString holder;
    QString statement;
    qint64 waitedMs = 0;
    // The server's process-list state of the statement; empty until read.
    QString state;
    // While the statement waits for a lock: the other sessions using its
    // database, the longest-running first.
    QList<ServerSession> holders;
    // How long the monitoring session has had no answer from the server; 0
    // while it gets them.
    qint64 unansweredMs = 0;
    // The monitoring session's last failure, when its read failed.
    QString monitorProblem;

    bool waitsForLock() const { return state.contains(QStringLiteral("lock"), Qt::CaseInsensitive); }
};

// The process's WaitWatcher for a run: a statement that takes longer than
// a glance is waited for in an event loop, so the windows stay alive; from
// a second on it is watched on a second, monitoring session (what the
// server says it is doing, who holds the table it waits for), every few
// seconds. The watch can stop the run: the statement waiting is stopped on
// the server (KILL QUERY from the monitoring session) and every later
// statement is refused. A server that stops answering (a dropped network
// keeps the sockets open) is told from a slow statement by the monitoring
// session's short reads: with no answer for kSilenceMs the statement is
// given up and the run ends as with a lost connection.
class RunWatch : public QObject, public WaitWatcher {
    Q_OBJECT
public:
    // An answer within this time is waited for without running events.
    static constexpr int kGlanceMs = 50;
    static constexpr int kShowAfterMs = 1000;
    static constexpr int kRefreshMs = 3000;
    static constexpr int kSilenceMs = 30000;

    // The process's watcher from now on, until it dies.
    explicit RunWatch(QObject* parent = nullptr);
    ~RunWatch() override;

    // Stops the run; `signal` is the signal that asked for it, 0 for the user.
    void requestStop(int signal = 0);
    // The run has ended: statements go through again (the signal that
    // stopped it is still known).
    void runEnded() { stopRequested_ = false; }
    bool stopRequested() const { return stopRequested_; }
    int stopSignal() const { return stopSignal_; }
    // A statement waits with the events going.
    bool waiting() const { return loop_ != nullptr; }

signals:
    // A statement has not been answered at a glance: events run until it is.
    void waitBegins();
    // From kShowAfterMs after the statement was sent, a few times a second.
    void stillWaiting(const db::WaitReport& report);
    void waitEnds();

private:
    void sending(Connection& connection) override;
    bool await(const PendingStatement& statement, qintptr socket, bool forWrite, int timeoutMs) override;
    bool awaitInLoop(qintptr socket, bool forWrite, int timeoutMs, const PendingStatement* watched);
    void look(const PendingStatement& statement);
    void refresh(const PendingStatement& statement);
    // One read of the monitoring session; false when the server gave no answer.
    template <class Read> bool monitorRead(Read&& read);
    void giveUp(std::exception_ptr error);

    std::unique_ptr<SessionMonitor> monitor_;
    Connection* sentOn_ = nullptr;
    QElapsedTimer sinceSent_;
    QElapsedTimer sinceRefresh_;
    QElapsedTimer sinceAnswer_;
    int ownSessionIdle_ = 0; // refreshes in a row that found the statement's session idle or gone
    WaitReport report_;
    QEventLoop* loop_ = nullptr;
    bool reading_ = false;
    bool stopRequested_ = false;
    bool killSent_ = false;
    int stopSignal_ = 0;
    std::exception_ptr givenUp_;
};

} // namespace db

Q_DECLARE_METATYPE(db::WaitReport)
