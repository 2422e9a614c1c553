#include "dbaccess/runwatch.h"

#include "dbaccess/connection.h"
#include "dbaccess/error.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

namespace db {
namespace {

constexpr int kLookEveryMs = 250;
// Refreshes in a row that find the waiting statement's session idle (or
// gone) before its answer counts as lost on the way.
constexpr int kIdleRefreshesForLostAnswer = 2;

// The client library's own failures (no answer, connection lost) as
// opposed to the server's answers, errors included.
bool isClientFailure(const Error& error)
{
    return error.errorNumber() == 0 || (error.errorNumber() >= 2000 && error.errorNumber() < 3000);
}

QString serverAt(const ConnectionSettings& s)
{
    return QStringLiteral("%1:%2").arg(s.host).arg(s.port);
}

} // namespace

RunWatch::RunWatch(QObject* parent) : QObject(parent)
{
    setWaitWatcher(this);
}

RunWatch::~RunWatch()
{
    if (waitWatcher() == this)
        setWaitWatcher(nullptr);
}

void RunWatch::requestStop(int signal)
{
    if (!stopRequested_)
        stopSignal_ = signal;
    stopRequested_ = true;
}

void RunWatch::sending(Connection& connection)
{
    // The monitoring session's reads (the stop among them), or a statement
    // sent while another one waits: not the run's next statement.
    if (reading_ || loop_)
        return;
    if (stopRequested_)
        throw Interrupted(QStringLiteral("The run was stopped on request before it finished; start the program again "
                                         "to finish the work"));
    sentOn_ = &connection;
    sinceSent_.start();
}

bool RunWatch::await(const PendingStatement& statement, qintptr socket, bool forWrite, int timeoutMs)
{
    // The monitoring session's own reads, or a wait that began inside
    // another one: events go on, nothing more is watched.
    if (reading_ || loop_)
        return awaitInLoop(socket, forWrite, timeoutMs, nullptr);
    const int glance = timeoutMs < 0 ? kGlanceMs : std::min(timeoutMs, kGlanceMs);
    if (socketReady(socket, forWrite, glance))
        return true;
    if (timeoutMs >= 0 && timeoutMs <= glance)
        return false;
    if (sentOn_ != &statement.connection)
        sinceSent_.start(); // a connect, which sends no statement first
    // A connect has no holder: the connection's name stands for it.
    report_ = WaitReport{statement.holder.isEmpty() ? statement.connection.name() : statement.holder, statement.text};
    sinceRefresh_.invalidate();
    sinceAnswer_.start();
    ownSessionIdle_ = 0;
    killSent_ = false;
    emit waitBegins();
    const bool ready = awaitInLoop(socket, forWrite, timeoutMs < 0 ? -1 : timeoutMs - glance, &statement);
    emit waitEnds();
    if (givenUp_) {
        const std::exception_ptr error = std::exchange(givenUp_, nullptr);
        std::rethrow_exception(error);
    }
    return ready;
}

bool RunWatch::awaitInLoop(qintptr socket, bool forWrite, int timeoutMs, const PendingStatement* watched)
{
    QEventLoop loop;
    bool ready = false;
    QSocketNotifier notifier(socket, forWrite ? QSocketNotifier::Write : QSocketNotifier::Read);
    connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        ready = true;
        loop.quit();
    });
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    if (timeoutMs >= 0)
        deadline.start(timeoutMs);
    QTimer looks;
    if (watched) {
        connect(&looks, &QTimer::timeout, &loop, [this, watched] { look(*watched); });
        looks.start(kLookEveryMs);
        loop_ = &loop;
    }
    // A stop asked for before the wait (by a signal, say) is acted on at once.
    if (watched && stopRequested_)
        QTimer::singleShot(0, &loop, [this, watched] { look(*watched); });
    QElapsedTimer clock;
    clock.start();
    loop.exec();
    if (watched)
        loop_ = nullptr;
    // The application is ending (QCoreApplication::exit() ends every event
    // loop, and no new one runs): the rest of the wait runs without events.
    if (!ready && !timedOut && !givenUp_)
        ready = socketReady(socket, forWrite, timeoutMs < 0 ? -1 : std::max<int>(0, timeoutMs - clock.elapsed()));
    return ready;
}

template <class Read> bool RunWatch::monitorRead(Read&& read)
{
    if (!monitor_) {
        monitor_ = std::make_unique<SessionMonitor>(sentOn_ ? sentOn_->settings() : ConnectionSettings());
        monitor_->connection().setWatched(true);
    }
    reading_ = true;
    bool answered = true;
    try {
        read(*monitor_);
        report_.monitorProblem.clear();
    } catch (const Error& error) {
        // Shown on the wait line; a silent server also ends the wait.
        report_.monitorProblem = error.text();
        answered = !isClientFailure(error);
        if (!answered)
            monitor_->connection().close(); // the next read connects anew
    }
    reading_ = false;
    if (answered) {
        sinceAnswer_.start();
        report_.unansweredMs = 0;
    } else {
        report_.unansweredMs = sinceAnswer_.elapsed();
    }
    return answered;
}

void RunWatch::giveUp(std::exception_ptr error)
{
    givenUp_ = error;
    if (loop_)
        loop_->quit();
}

// Between the statement's answer and a look at it, a quarter of a second
// apart: a stop goes to the server, the monitoring session reads every few
// seconds, the status is reported.
void RunWatch::look(const PendingStatement& statement)
{
    if (reading_ || givenUp_)
        return;
    const qint64 id = statement.connection.serverId();
    if (stopRequested_ && !killSent_ && id != 0) {
        killSent_ = true;
        if (!monitorRead([id](SessionMonitor& m) { m.killQuery(id); })) {
            giveUp(std::make_exception_ptr(Interrupted(
                QStringLiteral("The run was stopped on request; the server at %1 did not answer the stop, so the "
                               "statement in %2 may still be running there. Start the program again to finish the work")
                    .arg(serverAt(statement.connection.settings()), statement.holder))));
            return;
        }
    }
    if (sinceSent_.elapsed() < kShowAfterMs)
        return;
    if (!sinceRefresh_.isValid() || sinceRefresh_.elapsed() >= kRefreshMs)
        refresh(statement);
    if (givenUp_)
        return;
    report_.waitedMs = sinceSent_.elapsed();
    if (report_.unansweredMs > 0)
        report_.unansweredMs = sinceAnswer_.elapsed();
    if (sinceAnswer_.elapsed() >= kSilenceMs) {
        giveUp(std::make_exception_ptr(ConnectionLost(
            QStringLiteral("The server at %1 has not answered for %2 s (the network may have dropped); the run is "
                           "stopped. Start the program again once the server can be reached: it finishes the work")
                .arg(serverAt(statement.connection.settings()))
                .arg(sinceAnswer_.elapsed() / 1000))));
        return;
    }
    emit stillWaiting(report_);
}

void RunWatch::refresh(const PendingStatement& statement)
{
    sinceRefresh_.start();
    const qint64 id = statement.connection.serverId();
    if (id == 0)
        return; // a connect: no session to look at yet
    ServerSession own;
    const bool answered = monitorRead([&](SessionMonitor& m) {
        own = m.session(id);
        report_.state = own.state;
        report_.holders =
            report_.waitsForLock() ? m.sessionsUsing(statement.connection.database()) : QList<ServerSession>();
    });
    if (!answered)
        return;
    // The server is done with the statement (or with the session) while
    // its answer has not arrived: the answer was lost on the way.
    const bool idle = own.id == 0 || own.command == QLatin1String("Sleep");
    ownSessionIdle_ = idle ? ownSessionIdle_ + 1 : 0;
    if (ownSessionIdle_ >= kIdleRefreshesForLostAnswer)
        giveUp(std::make_exception_ptr(ConnectionLost(
            QStringLiteral("The server at %1 finished the statement in %2, but its answer has not arrived for %3 s "
                           "(the network may have dropped); the run is stopped. Start the program again: it "
                           "finishes the work")
                .arg(serverAt(statement.connection.settings()), statement.holder)
                .arg(sinceSent_.elapsed() / 1000))));
}

} // namespace db
