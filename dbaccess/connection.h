#pragma once

#include "dbaccess/settings.h"
#include "dbaccess/value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct st_mysql;

namespace db {

// One column of a result, as the server describes it.
struct Column {
    QString name;
    QString table;           // the table the column belongs to; empty for a computed column
    int type = 0;            // the client library's field type
    unsigned flags = 0;      // the client library's field flags
    int characters = 0;      // the most characters a value can have; 0 when unknown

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

// Every statement text any connection sends, in the order sent; tests and
// tracing hook in here. A change of the default schema is reported as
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

    void connect();
    // A changed user name or password ends the session; the next use
    // connects with the new values. Equal values change nothing.
    void setCredentials(const QString& user, const QString& password);
    // Makes `database` the default schema, on a live session at once.
    // Nothing is sent when it already is.
    void switchDatabase(const QString& database);

    // `holder` names the statement holder that sends the text; a failure
    // carries it (db::Error::statementHolder()).
    ResultSet query(const QString& statement, const QString& holder = {});
    // Returns the number of rows found (not merely changed).
    quint64 execute(const QString& statement, const QString& holder = {});
    quint64 lastInsertId() const;

    // The statement text with `text` written as a quoted, escaped literal.
    QString quote(const QString& text);

private:
    st_mysql* session();
    void send(const QString& statement, const QString& holder);
    [[noreturn]] void fail(const QString& statement, const QString& holder);
    void disconnect();

    QString name_;
    ConnectionSettings settings_;
    st_mysql* mysql_ = nullptr;
};

} // namespace db
