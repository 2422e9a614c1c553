/*
 * Builds a run's connection settings from defaults, a settings file, environment variables and the
 * command line, in that order, with each later source overriding the earlier ones key by key, and
 * then checks the result. The file is the first readable one among the program's folder, the
 * user's config folder and, outside Windows, a system-wide path. Files that exist but cannot be
 * read are skipped and reported once on stderr, or the first of them is rethrown when no password
 * is found. useCommandLine() must run before connection() for --lock-wait-timeout to count;
 * value() gives the same environment-then-file lookup for other keys.
 */
#include "dbaccess/settings.h"

#include "dbaccess/error.h"
#include "dbaccess/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

namespace db {
namespace {

const QString databaseSection = QStringLiteral("database");

#ifndef Q_OS_WIN
// A path as a POSIX shell command line would need it.
QString shellQuoted(const QString& path)
{
    // Only letters, digits and these characters pass unquoted; anything else wraps the whole path
    // in single quotes, with each inner quote written as '\'' (close, escaped quote, reopen): /a
    // b's becomes '/a b'\''s'.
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
    // Process-wide: once a warning has been printed, later calls return at once.
    static bool warned = false;
    const auto password = file.value(databaseSection, QStringLiteral("password"));
    // A file with no password, or an empty one, exposes nothing, so its permissions are then not
    // checked.
    if (warned || !file.exists() || !password || password->isEmpty())
        return;
    const QFileDevice::Permissions open =
        QFile::permissions(file.path()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!open)
        return;
    warned = true;
    const QString path = QFileInfo(file.path()).absoluteFilePath();
    // When both bits are set, ReadOther decides the wording ("every user").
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
    // An unset variable and one set to an empty string both count as absent, so an empty
    // TARNEL_DB_PASSWORD does not clear a password from the file.
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

namespace {

// `text` as a whole number from 1 to `highest`, written in digits only.
std::optional<int> wholeNumberUpTo(const QString& text, qulonglong highest)
{
    // Each character must be an ASCII digit before anything is converted, so "+5", " 5" and ""
    // fail here whatever toULongLong would make of them.
    bool digitsOnly = !text.isEmpty();
    for (QChar c : text)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool ok = false;
    // ok stays false when the digits overflow qulonglong. After the range check the value fits an
    // int, since the largest highest passed is a year of seconds; "0" and "65536" with a highest
    // of 65535 both fail.
    const qulonglong number = digitsOnly ? text.toULongLong(&ok) : 0;
    if (!ok || number < 1 || number > highest)
        return std::nullopt;
    return static_cast<int>(number);
}

// The most the server accepts for lock_wait_timeout: a year.
constexpr qulonglong kLongestLockWait = 31536000;

std::optional<QString>& lockWaitOption()
{
    // Holds the raw --lock-wait-timeout text, set by useCommandLine() and validated only when
    // connection() reads it.
    static std::optional<QString> option;
    return option;
}

} // namespace

int Settings::portNumber(const QString& text, const QString& source, const QString& key)
{
    if (const auto port = wholeNumberUpTo(text, 65535))
        return *port;
    throw Error(QStringLiteral("The port in %1 is not a number from 1 to 65535: %2=%3").arg(source, key, text));
}

int Settings::lockWaitSeconds(const QString& text, const QString& source, const QString& key)
{
    if (const auto seconds = wholeNumberUpTo(text, kLongestLockWait))
        return *seconds;
    throw Error(QStringLiteral("The lock wait timeout in %1 is not a number of seconds from 1 to %2: %3=%4")
                    .arg(source)
                    .arg(kLongestLockWait)
                    .arg(key, text));
}

void Settings::useCommandLine(const QStringList& arguments)
{
    // Both "--lock-wait-timeout N" and "--lock-wait-timeout=N" are accepted, and a later
    // occurrence replaces an earlier one; a trailing option with no value stores an empty string,
    // which connection() then rejects.
    static const QString option = QStringLiteral("--lock-wait-timeout");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option)
            lockWaitOption() = arguments.value(i + 1);
        else if (arguments[i].startsWith(option + QLatin1Char('=')))
            lockWaitOption() = arguments[i].mid(option.size() + 1);
    }
}

QStringList Settings::settingsFileCandidates()
{
    // Without a QCoreApplication the program's folder is unknown, so the current directory is
    // used.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // The order is the priority: program folder, then per-user, then system-wide; an empty path in
    // the list is passed over by the callers.
    return {dir + QStringLiteral("/tarnel.ini"), userSettingsFilePath(), systemSettingsFilePath()};
}

QString Settings::settingsFilePath()
{
    return settingsFileAmong(settingsFileCandidates());
}

// The folder that QStandardPaths::AppConfigLocation gives an application
// named "tarnel": one folder for the four programs, whatever each one's own
// name.
QString Settings::userSettingsFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With no writable config location the path is empty, and settingsFileAmong() and
    // firstReadableFile() pass over it.
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/tarnel/tarnel.ini");
}

QString Settings::systemSettingsFilePath()
{
#ifdef Q_OS_WIN
    return {}; // the installations keep the file beside the programs, or per user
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
        // The first existing regular file wins; a directory at that path counts as absent.
        if (QFileInfo(path).isFile())
            return path;
        last = path;
    }
    // None exists: name the last place looked, where a system-wide file
    // belongs, so that the message about the missing password points there.
    return last;
}

namespace {

// The first candidate that exists and can be read; those that exist but
// cannot be read are noted in `unreadable` and passed over. With none, an
// absent file named as settingsFileAmong() names it.
SettingsFile firstReadableFile(const QStringList& candidates, QList<SettingsFile::Unreadable>& unreadable)
{
    QStringList others;
    for (const QString& path : candidates) {
        // Missing paths are collected so that, if nothing readable exists, the fallback name is
        // chosen among them alone and never names a file that exists but is unreadable.
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            others << path;
            continue;
        }
        try {
            return SettingsFile::read(path);
        } catch (const SettingsFile::Unreadable& error) {
            unreadable.append(error);
        }
    }
    return SettingsFile::read(Settings::settingsFileAmong(others));
}

void warnSkipped(const QList<SettingsFile::Unreadable>& unreadable)
{
    // One report per process, however often connection() runs.
    static bool warned = false;
    if (warned)
        return;
    warned = true;
    for (const SettingsFile::Unreadable& error : unreadable) {
        const QString text = QStringLiteral("Warning: %1; the file is skipped, the other settings give what is needed")
                                 .arg(error.message());
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    std::fflush(stderr);
}

// "127.0.0.1:3306" or "[::1]:3306": a host followed by a port, which the
// client library would take for a host name. A bare IPv6 address (several
// colons, no brackets) is a host.
bool carriesPort(const QString& host)
{
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || colon + 1 == host.size())
        return false;
    for (qsizetype i = colon + 1; i < host.size(); ++i)
        if (host[i] < QLatin1Char('0') || host[i] > QLatin1Char('9'))
            return false;
    const QString name = host.left(colon);
    // A leading bracket needs its closing one just before the colon, or the text is not a host and
    // port.
    if (name.startsWith(QLatin1Char('[')))
        return name.endsWith(QLatin1Char(']'));
    return !name.isEmpty() && !name.contains(QLatin1Char(':'));
}

} // namespace

ConnectionSettings Settings::connection(const QString& database)
{
    // Defaults, used when no source gives a key: local host, port 3306, user root, no password.
    ConnectionSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = 3306;
    s.user = QStringLiteral("root");
    s.database = database;

    QList<SettingsFile::Unreadable> unreadable;
    const SettingsFile file = firstReadableFile(settingsFileCandidates(), unreadable);
    // Native separators, so messages on Windows show backslashes.
    const QString filePath = QDir::toNativeSeparators(file.path());
    const QString fromTheFile = QStringLiteral("the settings file ") + filePath;
    // An empty value in the file counts as unset, like an empty environment variable, so a blank
    // key keeps the earlier value.
    const auto fromFile = [&](const char* key) -> std::optional<QString> {
        auto value = file.value(databaseSection, QLatin1String(key));
        if (!value || value->isEmpty())
            return std::nullopt;
        return value;
    };
    // Names the source that set the host, for the error about a host with a port; it stays empty
    // for the default host.
    QString hostSource;
    if (const auto host = fromFile("host")) {
        s.host = *host;
        hostSource = fromTheFile;
    }
    if (const auto port = fromFile("port"))
        s.port = portNumber(*port, fromTheFile, QStringLiteral("port"));
    if (const auto user = fromFile("user")) {
        s.user = *user;
        s.userSource = fromTheFile;
    }
    if (const auto password = fromFile("password")) {
        s.password = *password;
        s.passwordSource = fromTheFile;
    }
    if (const auto seconds = fromFile("lock-wait-timeout"))
        s.lockWaitTimeoutSeconds = lockWaitSeconds(*seconds, fromTheFile, QStringLiteral("lock-wait-timeout"));
    // Checked on the file actually read, before any environment override, so a readable password
    // file is reported even when TARNEL_DB_PASSWORD replaces its password.
    warnIfOthersCanRead(file);

    if (const auto host = environment("TARNEL_DB_HOST")) {
        s.host = *host;
        hostSource = QStringLiteral("TARNEL_DB_HOST");
    }
    if (const auto port = environment("TARNEL_DB_PORT"))
        s.port = portNumber(*port, QStringLiteral("the environment"), QStringLiteral("TARNEL_DB_PORT"));
    if (const auto user = environment("TARNEL_DB_USER")) {
        s.user = *user;
        s.userSource = QStringLiteral("TARNEL_DB_USER");
    }
    if (const auto password = environment("TARNEL_DB_PASSWORD")) {
        s.password = *password;
        s.passwordSource = QStringLiteral("TARNEL_DB_PASSWORD");
    }
    if (const auto seconds = environment("TARNEL_LOCK_WAIT_TIMEOUT"))
        s.lockWaitTimeoutSeconds =
            lockWaitSeconds(*seconds, QStringLiteral("the environment"), QStringLiteral("TARNEL_LOCK_WAIT_TIMEOUT"));
    // The command line is read last and wins over the file and the environment for the lock wait.
    if (const auto& seconds = lockWaitOption())
        s.lockWaitTimeoutSeconds =
            lockWaitSeconds(*seconds, QStringLiteral("the command line"), QStringLiteral("--lock-wait-timeout"));

    // A missing password is fatal whichever source was meant to give it.
    if (s.password.isEmpty()) {
        // A file that could not be read may be the one meant to give it.
        if (!unreadable.isEmpty())
            throw unreadable.first();
        // filePath names the file that was read, or the fallback path chosen when none exists.
        throw Error(QStringLiteral("No database password is configured: set password in %1 "
                                   "or the environment variable TARNEL_DB_PASSWORD")
                        .arg(filePath));
    }
    // Checked after every source has been applied, so hostSource names the source whose host won,
    // the file or TARNEL_DB_HOST.
    if (carriesPort(s.host))
        throw Error(QStringLiteral("The host from %1 is %2, with a port: the port goes into the setting port "
                                   "(TARNEL_DB_PORT, or port= in the settings file), the host alone into host")
                        .arg(hostSource, s.host));
    // Skipped files are reported only when the settings are complete; on the throwing paths above
    // they are not printed.
    if (!unreadable.isEmpty())
        warnSkipped(unreadable);
    return s;
}

std::optional<Settings::Value> Settings::value(const QString& section, const QString& key, const char* environmentName)
{
    // The environment wins over the file, and its Value has true as its last member.
    if (const auto fromEnvironment = environment(environmentName))
        return Value{*fromEnvironment, QString::fromLatin1(environmentName), true};
    // A file that cannot be read is skipped here as the connection's
    // settings skip it, and said so there.
    QList<SettingsFile::Unreadable> unreadable;
    const SettingsFile file = firstReadableFile(settingsFileCandidates(), unreadable);
    const auto fromFile = file.value(section, key);
    // An empty value in the file counts as unset, as in connection().
    if (!fromFile || fromFile->isEmpty())
        return std::nullopt;
    return Value{*fromFile, QStringLiteral("the settings file ") + QDir::toNativeSeparators(file.path()), false};
}

QString Settings::applicationFolder()
{
    // An empty TARNEL_APP_DIR counts as unset, like any environment value read here.
    QString dir = environment("TARNEL_APP_DIR").value_or(QString());
    if (dir.isEmpty()) {
#ifdef Q_OS_WIN
        dir = QStringLiteral("c:\\Tarnel II\\");
#else
        // Outside Windows the folder is looked for under drive_c of WINEPREFIX, by default
        // ~/.wine.
        const QString prefix = environment("WINEPREFIX").value_or(QDir::homePath() + QStringLiteral("/.wine"));
        dir = prefix + QStringLiteral("/drive_c/Tarnel II/");
#endif
    }
    // A trailing separator is added unless one is already there, so callers can append a file
    // name: "/opt/app" becomes "/opt/app/", and a path ending in '\' is kept as it is.
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace db
