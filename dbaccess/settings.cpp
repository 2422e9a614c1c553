#include "dbaccess/settings.h"

#include "dbaccess/error.h"
#include "dbaccess/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace db {
namespace {

const QString databaseSection = QStringLiteral("database");

#ifndef Q_OS_WIN
// A path as a POSIX shell command line would need it.
QString shellQuoted(const QString& path)
{
    static const QString plain = QStringLiteral("/._-+:,@%");
    for (QChar c : path)
        if (!c.isLetterOrNumber() && !plain.contains(c))
            return QLatin1Char('\'') + QString(path).replace(QLatin1Char('\''), QStringLiteral("'\\''"))
                + QLatin1Char('\'');
    return path;
}
#endif

// Like a client that finds its private key readable by others: the program
// still runs, but the administrator hears of it once.
void warnIfOthersCanRead(const SettingsFile& file)
{
#ifndef Q_OS_WIN
    static bool warned = false;
    const auto password = file.value(databaseSection, QStringLiteral("password"));
    if (warned || !file.exists() || !password || password->isEmpty())
        return;
    const QFileDevice::Permissions open =
        QFile::permissions(file.path()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!open)
        return;
    warned = true;
    const QString path = QFileInfo(file.path()).absoluteFilePath();
    const QString text =
        QStringLiteral("Warning: the settings file %1 holds a database password and can be read "
                       "by %2; make it private with: chmod 600 %3")
            .arg(path, open & QFileDevice::ReadOther ? QStringLiteral("every user") : QStringLiteral("its group"),
                 shellQuoted(path));
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
#else
    Q_UNUSED(file);
#endif
}

} // namespace

std::optional<QString> Settings::environment(const char* name)
{
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

int Settings::portNumber(const QString& text, const QString& source, const QString& key)
{
    bool digitsOnly = !text.isEmpty();
    for (QChar c : text)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool ok = false;
    const qulonglong port = digitsOnly ? text.toULongLong(&ok) : 0;
    if (!ok || port < 1 || port > 65535)
        throw Error(QStringLiteral("The port in %1 is not a number from 1 to 65535: %2=%3").arg(source, key, text));
    return static_cast<int>(port);
}

QString Settings::settingsFilePath()
{
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return settingsFileAmong({dir + QStringLiteral("/tarnel.ini"), systemSettingsFilePath()});
}

QString Settings::systemSettingsFilePath()
{
#ifdef Q_OS_WIN
    return {}; // the installations keep the file beside the programs only
#else
    return QStringLiteral("/etc/tarnel/tarnel.ini");
#endif
}

QString Settings::settingsFileAmong(const QStringList& candidates)
{
    QString last;
    for (const QString& path : candidates) {
        if (path.isEmpty())
            continue;
        if (QFileInfo(path).isFile())
            return path;
        last = path;
    }
    // None exists: name the last place looked, where a system-wide file
    // belongs, so that the message about the missing password points there.
    return last;
}

ConnectionSettings Settings::connection(const QString& database)
{
    ConnectionSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = 3306;
    s.user = QStringLiteral("root");
    s.database = database;

    const SettingsFile file = SettingsFile::read(settingsFilePath());
    const QString filePath = QDir::toNativeSeparators(file.path());
    const auto fromFile = [&](const char* key) -> std::optional<QString> {
        auto value = file.value(databaseSection, QLatin1String(key));
        if (!value || value->isEmpty())
            return std::nullopt;
        return value;
    };
    if (const auto host = fromFile("host"))
        s.host = *host;
    if (const auto port = fromFile("port"))
        s.port = portNumber(*port, QStringLiteral("the settings file ") + filePath, QStringLiteral("port"));
    if (const auto user = fromFile("user"))
        s.user = *user;
    if (const auto password = fromFile("password"))
        s.password = *password;
    warnIfOthersCanRead(file);

    if (const auto host = environment("TARNEL_DB_HOST"))
        s.host = *host;
    if (const auto port = environment("TARNEL_DB_PORT"))
        s.port = portNumber(*port, QStringLiteral("the environment"), QStringLiteral("TARNEL_DB_PORT"));
    if (const auto user = environment("TARNEL_DB_USER"))
        s.user = *user;
    if (const auto password = environment("TARNEL_DB_PASSWORD"))
        s.password = *password;

    if (s.password.isEmpty())
        throw Error(QStringLiteral("No database password is configured: set password in %1 "
                                   "or the environment variable TARNEL_DB_PASSWORD")
                        .arg(filePath));
    return s;
}

QString Settings::applicationFolder()
{
    QString dir = environment("TARNEL_APP_DIR").value_or(QString());
    if (dir.isEmpty()) {
#ifdef Q_OS_WIN
        dir = QStringLiteral("c:\\Tarnel II\\");
#else
        const QString prefix = environment("WINEPREFIX").value_or(QDir::homePath() + QStringLiteral("/.wine"));
        dir = prefix + QStringLiteral("/drive_c/Tarnel II/");
#endif
    }
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace db
