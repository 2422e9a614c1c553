#include "dbaccess/settings.h"

#include "dbaccess/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace db {
namespace {

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

} // namespace

QString Settings::settingsFilePath()
{
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                     : QDir::currentPath();
    return dir + QStringLiteral("/tarnel.ini");
}

ConnectionSettings Settings::connection(const QString& database)
{
    ConnectionSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = 3306;
    s.user = QStringLiteral("root");
    s.database = database;

    QSettings file(settingsFilePath(), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("database"));
    s.host = file.value(QStringLiteral("host"), s.host).toString();
    s.port = file.value(QStringLiteral("port"), s.port).toInt();
    s.user = file.value(QStringLiteral("user"), s.user).toString();
    s.password = file.value(QStringLiteral("password")).toString();
    file.endGroup();

    if (!env("TARNEL_DB_HOST").isEmpty())
        s.host = env("TARNEL_DB_HOST");
    if (!env("TARNEL_DB_PORT").isEmpty()) {
        bool ok = false;
        s.port = env("TARNEL_DB_PORT").toInt(&ok);
        if (!ok || s.port <= 0 || s.port > 65535)
            throw Error(QStringLiteral("TARNEL_DB_PORT is not a port number: %1").arg(env("TARNEL_DB_PORT")));
    }
    if (!env("TARNEL_DB_USER").isEmpty())
        s.user = env("TARNEL_DB_USER");
    if (qEnvironmentVariableIsSet("TARNEL_DB_PASSWORD"))
        s.password = env("TARNEL_DB_PASSWORD");

    if (s.password.isEmpty())
        throw Error(QStringLiteral("No database password is configured: set password in %1 "
                                   "or the environment variable TARNEL_DB_PASSWORD")
                        .arg(QDir::toNativeSeparators(settingsFilePath())));
    return s;
}

QString Settings::applicationFolder()
{
    QString dir = env("TARNEL_APP_DIR");
    if (dir.isEmpty()) {
#ifdef Q_OS_WIN
        dir = QStringLiteral("c:\\Tarnel II\\");
#else
        QString prefix = env("WINEPREFIX");
        if (prefix.isEmpty())
            prefix = QDir::homePath() + QStringLiteral("/.wine");
        dir = prefix + QStringLiteral("/drive_c/Tarnel II/");
#endif
    }
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace db
