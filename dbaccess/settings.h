#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace db {

// Where and as whom the programs reach the server.
struct ConnectionSettings {
    QString host;
    int port = 3306;
    QString user;
    QString password;
    QString database;
    int connectTimeoutSeconds = 15;
    // How long a statement may wait for a table another session holds
    // before the server fails it; every session sets it right after
    // connecting.
    int lockWaitTimeoutSeconds = 60;
    // How long a read may wait for the server's answer; 0: no limit (a
    // statement of a run may legitimately take minutes). Only the short
    // reads of a monitoring session set one.
    int readTimeoutSeconds = 0;
    // Where the user name and the password came from ("TARNEL_DB_USER",
    // "the settings file /etc/tarnel/tarnel.ini", ...), for messages that
    // must name a setting without showing it; empty when set in the program.
    QString userSource;
    QString passwordSource;
};

// The installation's settings: built-in defaults, then the settings file
// (section [database]: host, port, user, password, lock-wait-timeout), then
// the environment (TARNEL_DB_HOST, TARNEL_DB_PORT, TARNEL_DB_USER,
// TARNEL_DB_PASSWORD, TARNEL_LOCK_WAIT_TIMEOUT, TARNEL_APP_DIR), then the
// command line (--lock-wait-timeout N). An empty value, in the file or the
// environment, counts as not given.
class Settings {
public:
    // Throws db::Error when no password is configured anywhere, a port is
    // not a number from 1 to 65535, or the host carries a port. A settings
    // file that cannot be read is skipped with a warning on standard error
    // when the other sources give a password; otherwise its error is the
    // one thrown. Says once on standard error when the settings file holds a
    // password that others may read.
    static ConnectionSettings connection(const QString& database);

    // A setting other than the connection's: `key` in `section` of the
    // settings file the connection is read from, overridden by the
    // environment variable `environmentName`; nullopt when neither gives a
    // value. `source` names where the value came from, for messages:
    // the variable, or "the settings file <path>".
    struct Value {
        QString text;
        QString source;
        bool fromEnvironment = false;
    };
    static std::optional<Value> value(const QString& section, const QString& key, const char* environmentName);

    // The main application's folder, with a trailing separator.
    static QString applicationFolder();

    // The places of the settings file, in the order they are looked at:
    // "tarnel.ini" beside the programs, the user's own one, then the
    // system-wide one (not on Windows). The first that can be read holds.
    static QStringList settingsFileCandidates();
    // The settings file the programs read: the first of the candidates
    // that exists.
    static QString settingsFilePath();
    // "tarnel.ini" in the user's configuration folder: ~/.config/tarnel/ on
    // Linux, the local application data folder's tarnel\ on Windows.
    static QString userSettingsFilePath();
    // "/etc/tarnel/tarnel.ini"; empty on Windows.
    static QString systemSettingsFilePath();
    // The first of `candidates` (empty ones skipped) that is a file; when
    // none is, the last one.
    static QString settingsFileAmong(const QStringList& candidates);

    // The value of an environment variable; nullopt when it is not set or
    // set but empty.
    static std::optional<QString> environment(const char* name);

    // `text` as a port number (digits only, 1 to 65535); otherwise throws
    // db::Error naming where the value came from, its key and the value.
    static int portNumber(const QString& text, const QString& source, const QString& key);
    // `text` as a number of seconds to wait for a lock (digits only, 1 to
    // the server's own limit of a year); otherwise throws db::Error like
    // portNumber().
    static int lockWaitSeconds(const QString& text, const QString& source, const QString& key);

    // The program's command line: "--lock-wait-timeout N" (or
    // "--lock-wait-timeout=N") overrides the file and the environment. Its
    // value is checked when the settings are read.
    static void useCommandLine(const QStringList& arguments);
};

} // namespace db
