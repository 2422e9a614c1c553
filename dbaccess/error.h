#pragma once

#include <QString>
#include <exception>

namespace db {

// Every failure of the data-access layer, the server's and our own alike.
// `holder` is set for the messages that concern one query; they are shown
// as "<query>: <message>".
class Error : public std::exception {
public:
    explicit Error(QString message, QString holder = {})
        : message_(std::move(message)), holder_(std::move(holder)), what_(text().toUtf8()) {}

    const QString& message() const { return message_; }
    const QString& holder() const { return holder_; }
    QString text() const { return holder_.isEmpty() ? message_ : holder_ + QStringLiteral(": ") + message_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QString holder_;
    QByteArray what_;
};

} // namespace db
