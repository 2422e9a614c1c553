/*
 * Test fixtures for the throwaway database server. useSandboxServer reads the sandbox's port file
 * and sets the TARNEL_* variables for this process and the programs it starts. connect, scalar,
 * rows and runSql build on db::Settings::connection. Classes hold a piece of server or process
 * state for their lifetime and undo it in their destructors: a global sql_mode, a second server,
 * the statement observer, the maintenance lock, a client's table lock and a silencing relay.
 * StatementRecorder and ConnectionCut both install and clear the one observer set through
 * db::setStatementObserver. The remaining functions run the built programs, compare text with
 * golden files and summarise database contents.
 */
#include "testserver.h"

#include "dbaccess/settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <memory>
#include <atomic>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing {

void useSandboxServer()
{
    // A missing variable or port file ends the whole test binary with qFatal, not just one test.
    const QString dir = qEnvironmentVariable("TARNEL_SANDBOX_DIR");
    if (dir.isEmpty())
        qFatal("TARNEL_SANDBOX_DIR is not set: run the tests through ctest");
    QFile portFile(dir + QStringLiteral("/port"));
    if (!portFile.open(QIODevice::ReadOnly))
        qFatal("The test server is not running (no %s/port)", qPrintable(dir));
    const QByteArray port = portFile.readAll().trimmed();
    qputenv("TARNEL_DB_HOST", "127.0.0.1");
    qputenv("TARNEL_DB_PORT", port);
    // The backups of the runs a test starts go into a folder of the test's
    // own, removed when it ends, never into the user's home.
    static QTemporaryDir backups;
    // The folder is a function-local static, so it is created on the first call only, and later
    // calls point at the same folder.
    qputenv("TARNEL_BACKUP_FOLDER", backups.path().toUtf8());
}

// Runs a helper to completion and ends the test binary if it fails. Output channels are merged so
// the qFatal message shows both. The write channel is closed even without input, so a program
// reading stdin sees end of file.
static void run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        qFatal("cannot start %s", qPrintable(program));
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(300000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), p.readAll().constData());
}

// The current global mode is read over a connection of its own before it is changed, so the
// destructor can set back exactly that string. The connection quotes the mode text.
GlobalSqlMode::GlobalSqlMode(const QString& mode)
{
    auto admin = connect();
    before_ = scalar(*admin, QStringLiteral("SELECT @@GLOBAL.sql_mode"));
    admin->execute(QStringLiteral("SET GLOBAL sql_mode=") + admin->quote(mode));
}

GlobalSqlMode::~GlobalSqlMode()
{
    auto admin = connect();
    admin->execute(QStringLiteral("SET GLOBAL sql_mode=") + admin->quote(before_));
}

// The second sandbox lives in the run's sandbox directory name with "-second" appended. The script
// prints the new server's port on standard output, which becomes port_. Its standard error is
// forwarded so that a failed start shows its reason.
SecondServer::SecondServer(const QStringList& options)
{
    dir_ = qEnvironmentVariable("TARNEL_SANDBOX_DIR") + QStringLiteral("-second");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(SOURCE_DIR "/scripts/sandbox"), QStringList{QStringLiteral("start"), dir_} + options);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("cannot start a second test server in %s", qPrintable(dir_));
    port_ = p.readAllStandardOutput().trimmed().toInt();
}

SecondServer::~SecondServer()
{
    // Stopping goes through run(), so a failed stop ends the test binary before the directory is
    // removed.
    run(QStringLiteral(SOURCE_DIR "/scripts/sandbox"), {QStringLiteral("stop"), dir_});
    // The next one starts from a new data directory.
    QDir(dir_).removeRecursively();
}

// Only the port is set. runProgram merges this over the system environment, so every other
// TARNEL_* value is inherited unchanged.
QProcessEnvironment SecondServer::environment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("TARNEL_DB_PORT"), QString::number(port_));
    return env;
}

void loadSample(const QStringList& options)
{
    run(QStringLiteral(SOURCE_DIR "/scripts/load-fixture"), options);
}

void runSql(const QString& sql, const QString& database)
{
    const db::ConnectionSettings s = db::Settings::connection(database);
    // --no-defaults keeps the client from reading option files, and --protocol=TCP makes it use
    // the given host and port rather than a local socket.
    QStringList args{QStringLiteral("--no-defaults"),
                     QStringLiteral("--protocol=TCP"),
                     QStringLiteral("--default-character-set=utf8mb4"),
                     QStringLiteral("-h") + s.host,
                     QStringLiteral("-P") + QString::number(s.port),
                     QStringLiteral("-u") + s.user,
                     QStringLiteral("-p") + s.password};
    // With an empty name no database is selected, so the SQL must name its schemas or USE one.
    if (!database.isEmpty())
        args << database;
    run(QStringLiteral("mariadb"), args, sql.toUtf8());
}

std::unique_ptr<db::Connection> connect(const QString& database)
{
    auto c = std::make_unique<db::Connection>(QStringLiteral("test"), db::Settings::connection(database));
    c->connect();
    return c;
}

QString scalar(db::Connection& c, const QString& sql)
{
    // Only the first column of the first row is read; further rows and columns are ignored.
    const db::ResultSet r = c.query(sql);
    if (r.rows.isEmpty())
        return {};
    const db::Value& v = r.rows.first().first();
    return v.isNull() ? QStringLiteral("NULL") : v.toText();
}

// A row holding 1, NULL and 'x' comes out as "1|NULL|x".
QStringList rows(db::Connection& c, const QString& sql)
{
    QStringList out;
    for (const auto& row : c.query(sql).rows) {
        QStringList cols;
        for (const db::Value& v : row)
            cols << (v.isNull() ? QStringLiteral("NULL") : v.toText());
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

StatementRecorder::StatementRecorder()
{
    db::setStatementObserver([this](const QString& connection, const QString& text) {
        entries_.append({connection, text});
    });
}

StatementRecorder::~StatementRecorder()
{
    db::setStatementObserver({});
}

// An empty name selects every entry; otherwise only entries recorded under exactly that connection
// name, in the order they were seen.
QStringList StatementRecorder::statements(const QString& connection) const
{
    QStringList out;
    for (const Entry& e : entries_)
        if (connection.isEmpty() || e.connection == connection)
            out << e.text;
    return out;
}

void StatementRecorder::clear()
{
    entries_.clear();
}

// killer_ connects in the initializer list, before the observer below is installed. Its later
// statements reach the observer but are dropped by the connection-name test.
ConnectionCut::ConnectionCut(const QString& connection, const Point& point) : killer_(testing::connect(QString()))
{
    // Counting state lives in the observer; the killer's own statements
    // pass through it too, on another connection.
    auto armed = std::make_shared<bool>(point.after.isEmpty());
    auto seen = std::make_shared<int>(0);
    // Until it is armed, each statement on the connection is tested against after. The one that
    // arms it falls through and is counted itself if it also starts with prefix. With after
    // "BEGIN", prefix "INSERT" and occurrence 2, the cut comes at the second INSERT from the first
    // BEGIN on.
    db::setStatementObserver([=, this](const QString& from, const QString& text) {
        // Once done_ is set, every later statement passes untouched, so the cut happens at most
        // once.
        if (done_ || from != connection)
            return;
        if (!*armed) {
            *armed = text.startsWith(point.after);
            if (!*armed)
                return;
        }
        // seen is incremented before the comparison, so it is at least 1 there, and an occurrence
        // of 0 or less never matches.
        if (text.startsWith(point.prefix) && ++*seen == point.occurrence)
            cut();
    });
}

ConnectionCut::~ConnectionCut()
{
    db::setStatementObserver({});
}

void ConnectionCut::cut()
{
    // Set before the killer sends anything, so the observer ignores all statements from here on.
    done_ = true;
    // The session is found by the lock it holds, not by name: IS_USED_LOCK returns the holder's
    // connection id, or NULL when no session holds the lock.
    const QString id = scalar(*killer_, QStringLiteral("SELECT IS_USED_LOCK('tarnel_maintenance')"));
    if (id.isEmpty() || id == QLatin1String("NULL"))
        qFatal("no session holds the maintenance lock at the cut");
    killer_->execute(QStringLiteral("KILL CONNECTION %1").arg(id));
    // KILL returns before the session is gone; the next statement must not
    // slip in before it is.
    for (int i = 0; i < 500; ++i) {
        // Polled every 10 ms for up to 500 rounds, about five seconds, until the id is gone from
        // the process list.
        if (scalar(*killer_, QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id=%1").arg(id))
            == QLatin1String("0"))
            return;
        QThread::msleep(10);
    }
    qFatal("the killed session %s did not end", qPrintable(id));
}

bool isRead(const QString& statement)
{
    // The pattern is anchored and needs a trailing space: "select 1" matches, but "SELECTX" and a
    // statement with leading white space do not.
    static const QRegularExpression read(QStringLiteral("^(select|use|set|show) "),
                                         QRegularExpression::CaseInsensitiveOption);
    return read.match(statement).hasMatch();
}

QStringList databaseDigest(const QStringList& schemas)
{
    auto c = testing::connect(QString());
    // The names are joined as plain text: {"baza", "test"} becomes ('baza','test').
    const QString in = QStringLiteral("('%1')").arg(schemas.join(QStringLiteral("','")));
    // Every query orders on its key columns, and IFNULL gives null metadata a fixed mark, so equal
    // databases yield the same lines in the same order.
    QStringList out =
        rows(*c,
             QStringLiteral("SELECT table_schema, table_name, ordinal_position, column_name, column_type, is_nullable,"
                            " IFNULL(column_default, 'NULL'), IFNULL(character_set_name, '-'), extra"
                            " FROM information_schema.columns WHERE table_schema IN %1"
                            " ORDER BY table_schema, table_name, ordinal_position")
                 .arg(in));
    out += rows(
        *c,
        QStringLiteral("SELECT table_schema, table_name, table_type, IFNULL(engine, '-'), IFNULL(table_collation, '-')"
                       " FROM information_schema.tables WHERE table_schema IN %1 ORDER BY table_schema, table_name")
            .arg(in));
    out += rows(*c,
                QStringLiteral("SELECT table_schema, table_name, index_name, seq_in_index, column_name, non_unique"
                               " FROM information_schema.statistics WHERE table_schema IN %1"
                               " ORDER BY table_schema, table_name, index_name, seq_in_index")
                    .arg(in));
    out += rows(*c,
                QStringLiteral("SELECT table_schema, table_name, view_definition FROM information_schema.views"
                               " WHERE table_schema IN %1 ORDER BY table_schema, table_name")
                    .arg(in));
    const QStringList tables =
        rows(*c,
             QStringLiteral("SELECT CONCAT('`', table_schema, '`.`', table_name, '`') FROM information_schema.tables"
                            " WHERE table_schema IN %1 AND table_type='BASE TABLE' ORDER BY table_schema, table_name")
                 .arg(in));
    // The names come back-quoted from the CONCAT above. EXTENDED makes the server read every row
    // for the checksum.
    for (const QString& table : tables)
        out += rows(*c, QStringLiteral("CHECKSUM TABLE %1 EXTENDED").arg(table));
    return out;
}

QString differenceFromGolden(const QString& actual, const QString& path)
{
    QFile file(QStringLiteral(SOURCE_DIR "/") + path);
    // Only the exact value 1 switches to writing. In that mode nothing is compared and "" is
    // returned, so the test passes while it regenerates the file.
    if (qEnvironmentVariableIntValue("TARNEL_UPDATE_GOLDEN") == 1) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write %1").arg(file.fileName());
        file.write(actual.toUtf8());
        return {};
    }
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1 (TARNEL_UPDATE_GOLDEN=1 writes it)").arg(file.fileName());
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QStringList got = actual.split(QLatin1Char('\n'));
    // value() gives "" past the end, so text with and without a final newline compares equal.
    // "a\n" splits into "a" and "", "a" splits into "a" alone, and the missing second line matches
    // "". In the message a missing line reads "(end)".
    for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i)
        if (expected.value(i) != got.value(i))
            return QStringLiteral("%1, line %2:\n  expected: %3\n  actual:   %4")
                .arg(path)
                .arg(i + 1)
                .arg(expected.value(i, QStringLiteral("(end)")), got.value(i, QStringLiteral("(end)")));
    return {};
}

// With a timeout of 0, GET_LOCK returns 1 only if the lock is free at once, so the constructor
// never waits. The session id is kept for tests that look for this session.
OtherMaintenanceRun::OtherMaintenanceRun() : session_(testing::connect(QString()))
{
    if (scalar(*session_, QStringLiteral("SELECT GET_LOCK('tarnel_maintenance', 0)")) != QLatin1String("1"))
        qFatal("the maintenance lock is held already");
    id_ = scalar(*session_, QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
}

OtherMaintenanceRun::~OtherMaintenanceRun()
{
    session_->query(QStringLiteral("SELECT RELEASE_LOCK('tarnel_maintenance')"));
}

QString folded(const QString& text)
{
    // Only white space around a line break is folded: "a\n    b" becomes "a b", while "a  b" is
    // left as it is.
    static const QRegularExpression breaks(QStringLiteral("\\s*\\n\\s*"));
    QString t = text;
    t.replace(breaks, QStringLiteral(" "));
    return t.trimmed();
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& extra,
                      int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Entries of extra replace or add to the system environment; nothing is removed from it.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PROGRAM_DIR "/") + program, arguments);
    ProgramRun result;
    // A program that cannot start gives exitCode -1 with both outputs empty.
    if (!p.waitForStarted())
        return result;
    // On a timeout the process is killed and reaped. The result keeps exitCode -1, with "timed
    // out" as its standard error and no output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        result.standardError = QStringLiteral("timed out");
        return result;
    }
    // A crash maps to -1, the same value as a failed start or a timeout.
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.standardError = QString::fromLocal8Bit(p.readAllStandardError());
    result.standardOutput = QString::fromLocal8Bit(p.readAllStandardOutput());
    return result;
}

// Only startup is awaited. The caller owns the QProcess, and destroying it ends the program if it
// is still running.
std::unique_ptr<QProcess> startProgram(const QString& program, const QStringList& arguments)
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(PROGRAM_DIR "/") + program, arguments);
    if (!p->waitForStarted())
        qFatal("cannot start %s", qPrintable(program));
    return p;
}

int statementsRunning(const QString& prefix)
{
    auto c = connect(QString());
    // The asker's own session is excluded because its query text also matches when prefix is a
    // prefix of the query itself. A % or _ in prefix acts as a LIKE wildcard.
    return scalar(*c,
                  QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID()"
                                 " AND INFO LIKE %1")
                      .arg(c->quote(prefix + QLatin1Char('%'))))
        .toInt();
}

bool waitForLockWait(const QString& prefix, int timeoutMs)
{
    auto c = connect(QString());
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE %1"
                                       " AND STATE LIKE '%lock%'")
                            .arg(c->quote(prefix + QLatin1Char('%')));
    // The first check runs at once, then one every 100 ms, with a last check when waited reaches
    // timeoutMs. A timeout of 250 gives checks at 0, 100, 200 and 300 ms of counted wait.
    for (int waited = 0;; waited += 100) {
        if (scalar(*c, sql) != QLatin1String("0"))
            return true;
        if (waited >= timeoutMs)
            return false;
        QThread::msleep(100);
    }
}

// --batch and --skip-column-names make each result a bare line, and --unbuffered sends it at once,
// so readLine sees the connection id and then "locked".
OtherClientLock::OtherClientLock(const QString& table) : client_(std::make_unique<QProcess>())
{
    const db::ConnectionSettings s = db::Settings::connection(QString());
    client_->start(QStringLiteral("mariadb"),
                   {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"), QStringLiteral("--batch"),
                    QStringLiteral("--unbuffered"), QStringLiteral("--skip-column-names"),
                    QStringLiteral("-h") + s.host, QStringLiteral("-P") + QString::number(s.port),
                    QStringLiteral("-u") + s.user, QStringLiteral("-p") + s.password, QStringLiteral("baza")});
    if (!client_->waitForStarted())
        qFatal("cannot start the command-line client");
    // All three statements go in one write. The lock stays with the client's session until UNLOCK
    // TABLES or until the client exits.
    client_->write(
        QStringLiteral("SELECT CONNECTION_ID(); LOCK TABLES %1 WRITE; SELECT 'locked';\n").arg(table).toUtf8());
    id_ = readLine().toLongLong();
    // A read that fails or times out gives "", which toLongLong turns into 0, so both cases end in
    // qFatal.
    if (id_ == 0 || readLine() != QLatin1String("locked"))
        qFatal("the command-line client did not lock %s", qPrintable(table));
}

OtherClientLock::~OtherClientLock()
{
    release();
}

QString OtherClientLock::readLine()
{
    // Each wait lasts up to 30 s. A wait with no data at all returns "".
    while (!client_->canReadLine())
        if (!client_->waitForReadyRead(30000))
            return {};
    return QString::fromUtf8(client_->readLine()).trimmed();
}

void OtherClientLock::release()
{
    // Once the client has exited this returns at once, so calling release() and then the
    // destructor stops the client only once.
    if (client_->state() == QProcess::NotRunning)
        return;
    client_->write("UNLOCK TABLES; SELECT 'unlocked';\n");
    // Waiting for the "unlocked" reply makes sure the lock is gone before release returns. Closing
    // stdin then lets the client exit.
    readLine();
    client_->closeWriteChannel();
    client_->waitForFinished(30000);
}

// The relay and its thread share this state through a shared_ptr. silent and stopping are atomics
// because both threads touch them, and mutex guards sockets.
struct SilentRelay::State {
    QByteArray marker;
    int serverPort = 0;
    int listener = -1;
    int wakeUp[2] = {-1, -1};
    std::atomic<bool> silent{false};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    QList<int> sockets;
    std::thread thread;

    void keep(int fd)
    {
        std::lock_guard<std::mutex> lock(mutex);
        sockets << fd;
    }

    // One thread for everything: accept, then pass bytes between each pair
    // until the marker passes; after that, read and drop.
    void run()
    {
        QList<std::pair<int, int>> pairs; // client, server
        while (!stopping) {
            // The first two poll entries are always the listener and the wake-up pipe. Pair i's
            // client and server sit at indices 2+2i and 3+2i, which the lookup further down relies
            // on.
            QList<pollfd> fds{{listener, POLLIN, 0}, {wakeUp[0], POLLIN, 0}};
            for (const auto& [client, server] : pairs) {
                fds.append({client, POLLIN, 0});
                fds.append({server, POLLIN, 0});
            }
            // A failed poll, such as one interrupted by a signal, starts the round again.
            if (::poll(fds.data(), static_cast<nfds_t>(fds.size()), -1) < 0)
                continue;
            // Any event on the pipe's read end, which only the destructor writes to, ends the
            // thread.
            if (fds[1].revents)
                break;
            // A pair accepted below is polled from the next round on.
            const qsizetype polled = pairs.size();
            // After the marker has passed, a new client is accepted and kept open but gets no
            // server connection, so it waits unanswered.
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(listener, nullptr, nullptr);
                if (client >= 0) {
                    keep(client);
                    if (!silent) {
                        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                        sockaddr_in address{};
                        address.sin_family = AF_INET;
                        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                        address.sin_port = htons(static_cast<quint16>(serverPort));
                        // If the server cannot be reached, the accepted client stays in sockets
                        // but joins no pair.
                        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                            keep(server);
                            pairs.append({client, server});
                        }
                    }
                }
            }
            QList<std::pair<int, int>> live;
            for (qsizetype i = 0; i < pairs.size(); ++i) {
                // Pairs appended in this round have no poll entries yet, so they are carried over
                // unread.
                if (i >= polled) {
                    live.append(pairs[i]);
                    continue;
                }
                const auto [client, server] = pairs[i];
                bool ended = false;
                // Both directions are served in one round. Even when one side has ended, the other
                // direction is still read in the same round.
                for (const auto& [from, to] : {std::pair{client, server}, std::pair{server, client}}) {
                    const pollfd& entry = fds[2 + 2 * i + (from == client ? 0 : 1)];
                    if (!(entry.revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    char buffer[65536];
                    const ssize_t n = ::read(from, buffer, sizeof buffer);
                    // One side has gone: the other side's socket stays open
                    // (until the relay ends), and nothing more passes.
                    if (n <= 0) {
                        ended = true;
                        continue;
                    }
                    // The marker is looked for only in the bytes of one read from a client. That
                    // read itself is not forwarded, and neither is anything after it, in either
                    // direction.
                    if (from == client && QByteArray::fromRawData(buffer, n).contains(marker))
                        silent = true;
                    // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE and ending
                    // the test.
                    if (!silent)
                        ::send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
                }
                if (!ended)
                    live.append(pairs[i]);
            }
            pairs = live;
        }
    }
};

SilentRelay::SilentRelay(const QByteArray& marker) : state_(std::make_shared<State>())
{
    state_->marker = marker;
    // The target port is read from TARNEL_DB_PORT now, so useSandboxServer must have set it before
    // the relay is constructed.
    state_->serverPort = qEnvironmentVariableIntValue("TARNEL_DB_PORT");
    state_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname writes back
    // into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (state_->listener < 0 || ::bind(state_->listener, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(state_->listener, 16) != 0
        || ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe(state_->wakeUp) != 0)
        qFatal("cannot listen on the loopback");
    port_ = ntohs(address.sin_port);
    // The thread holds its own copy of the shared_ptr, so the state outlives anything that drops
    // the relay's copy first.
    state_->thread = std::thread([state = state_] { state->run(); });
}

SilentRelay::~SilentRelay()
{
    // stopping alone would not end a poll without a timeout, so a byte on the pipe wakes it.
    // Sockets are closed only after join, so the thread never reads a closed descriptor.
    state_->stopping = true;
    [[maybe_unused]] const ssize_t n = ::write(state_->wakeUp[1], "x", 1);
    state_->thread.join();
    for (int fd : state_->sockets)
        ::close(fd);
    ::close(state_->listener);
    ::close(state_->wakeUp[0]);
    ::close(state_->wakeUp[1]);
}

bool SilentRelay::silent() const
{
    return state_->silent;
}

} // namespace testing
