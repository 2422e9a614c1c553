#pragma once

#include "dbaccess/settings.h"

#include <QTemporaryFile>

namespace backup {

// The account and server for the dump client, in an option file of the
// client's own format that only the user can read, so that the password
// never appears on a command line or in the process list. In the user's
// temporary folder; removed when this object dies.
class OptionFile {
public:
    // Throws db::Error when the file cannot be written.
    explicit OptionFile(const db::ConnectionSettings& settings);
    OptionFile(const OptionFile&) = delete;
    OptionFile& operator=(const OptionFile&) = delete;

    QString path() const { return file_.fileName(); }
    // "--defaults-file=<path>": the client's first argument, so that it
    // reads this file and no other.
    QString argument() const;

    // The option file's text for `settings` (user, password, host, port,
    // TCP as the programs' own sessions use it), in the bytes the server
    // expects for names and passwords.
    static QByteArray text(const db::ConnectionSettings& settings);

private:
    QTemporaryFile file_;
};

} // namespace backup
