#pragma once

// Shared by the tests that need the throwaway server started for the run.

#include "dbaccess/connection.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <memory>

namespace testing {

// Points the TARNEL_* settings of this process (and the programs it starts)
// at the throwaway server, and their backups (TARNEL_BACKUP_FOLDER) at a
// temporary folder removed when the test ends. Call once, first thing in
// initTestCase().
void useSandboxServer();

// Runs scripts/load-fixture: fresh databases baza, baza1 and test.
void loadSample(const QStringList& options = {});
// Runs a batch of SQL statements with the command-line client (UTF-8 text).
void runSql(const QString& sql, const QString& database = {});

// A connection of our own, for setting up and reading back.
std::unique_ptr<db::Connection> connect(const QString& database = QStringLiteral("baza"));
// The first column of the first row, as text ("" for no row, "NULL" for null).
QString scalar(db::Connection& c, const QString& sql);
// Every row, its columns joined by "|".
QStringList rows(db::Connection& c, const QString& sql);

// Records every statement any connection of this process sends.
class StatementRecorder {
public:
    StatementRecorder();
    ~StatementRecorder();
    QStringList statements(const QString& connection = {}) const;
    void clear();

private:
    struct Entry {
        QString connection, text;
    };
    QList<Entry> entries_;
};

// Cuts the session of a run at a chosen statement, as a server restart or a
// dropped network would: when this process's statement observer sees the
// chosen statement, before it is sent, a second session kills the connection
// that holds the maintenance lock and waits until the server has ended it.
// The statement then meets a lost connection. The chosen statement is the
// `occurrence`-th one (from 1) on `connection` that starts with `prefix`,
// counted from the first one that starts with `after` (from the start when
// `after` is empty).
class ConnectionCut {
public:
    struct Point {
        QString after;
        QString prefix;
        int occurrence = 1;
    };
    ConnectionCut(const QString& connection, const Point& point);
    ~ConnectionCut();
    // The connection was cut.
    bool done() const { return done_; }

private:
    void cut();

    std::unique_ptr<db::Connection> killer_;
    bool done_ = false;
};

// The state of the databases in a few lines per table: every column,
// index, table and view definition, and each base table's checksum, which covers
// every row. Two databases with equal digests hold the same.
QStringList databaseDigest(const QStringList& schemas);

// True for a statement that only reads: SELECT, USE, SET or SHOW.
bool isRead(const QString& statement);

// Takes the maintenance lock the programs take, from a session of its own,
// as another maintenance program would; lets go of it when it dies.
class OtherMaintenanceRun {
public:
    OtherMaintenanceRun();
    // Releases the lock before the session ends: the server frees a closed
    // session's locks only some moments after the client has gone.
    ~OtherMaintenanceRun();
    qint64 connectionId() const { return id_; }

private:
    std::unique_ptr<db::Connection> session_;
    qint64 id_ = 0;
};

// The server's global sql_mode set to `mode` for the sessions opened while
// this lives; the one before is set again at its end.
class GlobalSqlMode {
public:
    explicit GlobalSqlMode(const QString& mode);
    ~GlobalSqlMode();
    GlobalSqlMode(const GlobalSqlMode&) = delete;
    GlobalSqlMode& operator=(const GlobalSqlMode&) = delete;

private:
    QString before_;
};

// A second throwaway server beside the run's own, started with extra
// options for mariadbd (e.g. --lower-case-table-names=0) and stopped when
// this dies; the same root password.
class SecondServer {
public:
    explicit SecondServer(const QStringList& options);
    ~SecondServer();
    SecondServer(const SecondServer&) = delete;
    SecondServer& operator=(const SecondServer&) = delete;
    int port() const { return port_; }
    // The environment that points the programs at this server.
    QProcessEnvironment environment() const;

private:
    QString dir_;
    int port_ = 0;
};

// Compares `actual` with the golden file `path` (relative to the source
// tree) and returns "" when they are equal, else what differs first. With
// TARNEL_UPDATE_GOLDEN=1 in the environment it writes the file instead:
// review the change before committing it.
QString differenceFromGolden(const QString& actual, const QString& path);

// White space folded: a line break plus indentation reads like one space.
QString folded(const QString& text);

struct ProgramRun {
    int exitCode = -1;
    QString standardError;
    QString standardOutput;
};
// Starts one of the built programs and leaves it running, for a test that
// acts on it meanwhile (a signal, a lock let go of).
std::unique_ptr<QProcess> startProgram(const QString& program, const QStringList& arguments = {});
// The statements the server's sessions run now that begin with `prefix`
// (case does not matter), other than the asker's own.
int statementsRunning(const QString& prefix);
// Waits up to `timeoutMs` for a session to run a statement beginning with
// `prefix` that waits for a lock; false when none did.
bool waitForLockWait(const QString& prefix, int timeoutMs = 30000);

// A table locked by another client program (the command-line client, as
// the main application on a workstation would hold it), until release()
// or until this object dies.
class OtherClientLock {
public:
    // `table` as the client names it, e.g. "baza.sbroj".
    explicit OtherClientLock(const QString& table);
    ~OtherClientLock();
    qint64 connectionId() const { return id_; }
    void release();

private:
    QString readLine();
    std::unique_ptr<QProcess> client_;
    qint64 id_ = 0;
};

// A loopback port that passes every connection on to the test server until
// it sees `marker` in what a client sends; from then on it forwards nothing,
// either way, and keeps every socket open, as a network that drops without
// a word. Connections made after that are taken and left unanswered.
class SilentRelay {
public:
    explicit SilentRelay(const QByteArray& marker);
    ~SilentRelay();
    int port() const { return port_; }
    bool silent() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    int port_ = 0;
};

// Starts one of the built programs and waits for it to end.
ProgramRun runProgram(const QString& program, const QStringList& arguments = {}, const QProcessEnvironment& extra = {},
                      int timeoutMs = 120000);

} // namespace testing
