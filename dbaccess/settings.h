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
};

// The installation's settings: built-in defaults, then the settings file
// (section [database]: host, port, user, password), then the environment
// (TARNEL_DB_HOST, TARNEL_DB_PORT, TARNEL_DB_USER, TARNEL_DB_PASSWORD,
// TARNEL_APP_DIR). An empty value, in the file or the environment, counts
// as not given.
class Settings {
public:
    // Throws db::Error when no password is configured anywhere or a port is
    // not a number from 1 to 65535. Says once on standard error when the
    // settings file holds a password that others may read.
    static ConnectionSettings connection(const QString& database);

    // The main application's folder, with a trailing separator.
    static QString applicationFolder();

    // The settings file the programs read: "tarnel.ini" beside them, else
    // the system-wide one (not on Windows); the first that exists holds.
    static QString settingsFilePath();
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
};

} // namespace db
