#pragma once

#include "dbaccess/settings.h"
#include "dbaccess/statementwait.h"
#include "dbaccess/value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct st_mysql;
struct st_mysql_res;

namespace db {

// One column of a result, as the server describes it.
struct Column {
    QString name;
    QString table;      // the table the column belongs to; empty for a computed column
    int type = 0;       // the client library's field type
    unsigned flags = 0; // the client library's field flags
    int characters = 0; // the most characters a value can have; 0 when unknown

    // A column as a table's definition declares it, for statements built
    // before the table can be read.
    static Column wholeNumber(const QString& name);
    static Column text(const QString& name);
    static Column date(const QString& name);

    bool isPrimaryKey() const;
    bool isAutoIncrement() const;
    bool isWholeNumber() const;
    bool isFractional() const;
    bool isNumeric() const { return isWholeNumber() || isFractional(); }
    bool isDate() const;
    bool isDateTime() const;
    // Float and double: a value read back may differ in its last digits
    // from the one stored, so such columns cannot find a row by equality.
    bool isInexact() const;
};

struct ResultSet {
    QList<Column> columns;
    QList<QList<Value>> rows;
};

// The rows of a result as the server sent them, kept in one block of bytes:
// a field becomes a Value only when asked for, so a grid of many rows
// converts only the cells it shows and a walk only the fields it reads.
class ResultRows {
public:
    ResultRows() = default;
    explicit ResultRows(QList<Column> columns) : columns_(std::move(columns)) { }

    const QList<Column>& columns() const { return columns_; }
    int rowCount() const;
    Value value(int row, int column) const;
    QList<Value> row(int row) const;

    // Adds a row of columns().size() fields as the client library hands
    // them over; a null pointer is a null field.
    void append(const char* const* fields, const unsigned long* lengths);

private:
    QList<Column> columns_;
    QByteArray bytes_;
    // Per field, row after row: where the field ends in bytes_, kNull set
    // for a null; it starts where the field before it ends.
    QList<quint32> ends_;
};

// The statement the client library sends as part of every connect, before
// any other: "SET SESSION lock_wait_timeout=N".
QString sessionSetUp(const ConnectionSettings& settings);

// Every statement text any connection sends, in the order sent; tests and
// tracing hook in here. The session set-up that travels with the connect
// (sessionSetUp()) is not reported. A change of the default schema is reported as
// "USE `name`" although it travels as the protocol's select-database request.
using StatementObserver = std::function<void(const QString& connection, const QString& statement)>;
void setStatementObserver(StatementObserver observer);

// A session with the server. It starts on connect() or at first use and
// lasts until the object dies. Texts travel as Windows-1251 bytes: the
// session announces cp1251, so the server converts nothing.
class Connection {
public:
    Connection(QString name, ConnectionSettings settings);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return name_; }
    const ConnectionSettings& settings() const { return settings_; }
    bool isConnected() const { return mysql_ != nullptr; }
    QString database() const { return settings_.database; }
    // The server's id of the session (its process-list id); 0 before it starts.
    qint64 serverId() const;
    // The server's ids of every session this process has open.
    static QList<qint64> processSessionIds();

    void connect();
    // Ends the session; the next use connects again.
    void close() { disconnect(); }
    // The last statement failed because the session is gone (killed, the
    // server restarted, the network dropped). Whatever it held on the
    // server, locks included, the server has let go of.
    bool isLost() const { return lost_; }
    // A changed user name or password ends the session; the next use
    // connects with the new values. Equal values change nothing.
    void setCredentials(const QString& user, const QString& password);
    // Makes `database` the default schema, on a live session at once.
    // Nothing is sent when it already is.
    void switchDatabase(const QString& database);

    // `holder` names the statement holder that sends the text; a failure
    // carries it (db::Error::statementHolder()).
    ResultSet query(const QString& statement, const QString& holder = {});
    // The same, the rows kept as sent (for results too large to convert whole).
    ResultRows queryRows(const QString& statement, const QString& holder = {});
    // Returns the number of rows found (not merely changed).
    quint64 execute(const QString& statement, const QString& holder = {});
    quint64 lastInsertId() const;
    // How many warnings (notes included) the last statement left, as the
    // server told the client library with its answer: no statement is sent.
    unsigned warningCount() const;

    // The statement text with `text` written as a quoted, escaped literal.
    QString quote(const QString& text);

    // False: this session's waits go to no WaitWatcher (a session that
    // reads for the watcher itself, or must not let events run).
    void setWatched(bool watched) { watched_ = watched; }

private:
    st_mysql* session();
    void send(const QString& statement, const QString& holder);
    // Runs one call of the client library's non-blocking interface to its
    // end: `start()` and then `resume(readyStatus)` until either returns 0,
    // each wait in between handed to the watcher.
    template <class Start, class Resume>
    void untilAnswered(st_mysql* m, const PendingStatement& pending, Start&& start, Resume&& resume);

    [[noreturn]] void fail(const QString& statement, const QString& holder);
    QList<Column> columnsOf(st_mysql_res* result);
    void disconnect();

    QString name_;
    ConnectionSettings settings_;
    st_mysql* mysql_ = nullptr;
    bool lost_ = false;
    bool watched_ = true;
    // ONLY_FULL_GROUP_BY is cleared from this session's sql_mode.
    bool looseGroupingAllowed_ = false;
    // A walk sends the same query many times: the columns of the last result,
    // and the client library's description they were made from.
    QByteArray lastDescription_;
    QList<Column> lastColumns_;
};

} // namespace db
