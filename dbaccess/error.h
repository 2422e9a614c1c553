#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <stdexcept>

namespace db {

// Every failure of the data-access layer, the server's and our own alike.
// `holder` is set for the messages that concern one query; they are shown
// as "<query>: <message>". Where the client library reports them, the error
// also carries what an administrator needs to trace it: the server's error
// number and SQLSTATE, and the statement that failed (its holder and text).
class Error : public std::exception {
public:
    explicit Error(QString message, QString holder = {}) : message_(std::move(message)), holder_(std::move(holder))
    {
        updateWhat();
    }

    const QString& message() const { return message_; }
    const QString& holder() const { return holder_; }
    QString text() const { return holder_.isEmpty() ? message_ : holder_ + QStringLiteral(": ") + message_; }
    const char* what() const noexcept override { return what_.constData(); }

    // 0 when the failure is not the server's or the client library's.
    unsigned errorNumber() const { return errorNumber_; }
    const QString& sqlState() const { return sqlState_; }
    // The holder whose statement failed, and the text sent.
    const QString& statementHolder() const { return statementHolder_; }
    const QString& statement() const { return statement_; }

    Error& withCode(unsigned errorNumber, QString sqlState)
    {
        errorNumber_ = errorNumber;
        sqlState_ = std::move(sqlState);
        return *this;
    }
    Error& withStatement(QString statement)
    {
        statement_ = std::move(statement);
        return *this;
    }
    Error& withStatementHolder(QString holder)
    {
        statementHolder_ = std::move(holder);
        return *this;
    }

    // "error N, SQLSTATE S, in HOLDER", with whatever of these is known;
    // empty when none is.
    QString details() const;

private:
    void updateWhat() { what_ = text().toUtf8(); }

    QString message_;
    QString holder_;
    unsigned errorNumber_ = 0;
    QString sqlState_;
    QString statementHolder_;
    QString statement_;
    QByteArray what_;
};

// The failures a caller acts on, by kind rather than by number. Each is
// thrown with the server's error number and SQLSTATE like any other.
//
// The session is gone (killed, the server restarted, the network dropped);
// whatever it held on the server, locks included, the server has let go of.
class ConnectionLost : public Error {
public:
    using Error::Error;
};
// A table (or view) the statement names does not exist.
class NoSuchTable : public Error {
public:
    using Error::Error;
};
// A column the statement names does not exist.
class NoSuchColumn : public Error {
public:
    using Error::Error;
};
// The statement waited for a lock longer than the session allows.
class LockWaitTimeout : public Error {
public:
    using Error::Error;
};
// The statement, or the run it belongs to, was stopped before it finished:
// on request (a stop button, a signal), or by KILL QUERY from elsewhere.
class Interrupted : public Error {
public:
    using Error::Error;
};
// A row with the same value of a unique key is already there.
class DuplicateKey : public Error {
public:
    using Error::Error;
};

// A mistake in the program itself, not in the database or the settings: a
// holder or parameter that does not exist, a step list out of order. The
// default error handler lets it fail loudly where a test runs.
class ProgrammingError : public std::logic_error {
public:
    explicit ProgrammingError(const QString& message) : std::logic_error(message.toStdString()) { }
};

inline QString Error::details() const
{
    QStringList parts;
    if (errorNumber_ != 0)
        parts << QStringLiteral("error %1").arg(errorNumber_);
    if (!sqlState_.isEmpty())
        parts << QStringLiteral("SQLSTATE %1").arg(sqlState_);
    if (!statementHolder_.isEmpty())
        parts << QStringLiteral("in %1").arg(statementHolder_);
    return parts.join(QStringLiteral(", "));
}

} // namespace db
