#pragma once

#include <QString>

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
// installed beside the programs ("tarnel.ini"), then the environment
// (TARNEL_DB_HOST, TARNEL_DB_PORT, TARNEL_DB_USER, TARNEL_DB_PASSWORD,
// TARNEL_APP_DIR).
class Settings {
public:
    // Throws db::Error when no password is configured anywhere.
    static ConnectionSettings connection(const QString& database);

    // The main application's folder, with a trailing separator.
    static QString applicationFolder();

    static QString settingsFilePath();
};

} // namespace db
