/*
 * Finds the dump client program that backups run. `find` first honours a non-empty dump-program
 * setting: a bare name is looked up on PATH, a path is taken as given, and anything that is not an
 * executable file throws instead of falling back to the search. Without the setting it tries the
 * names in `kNames` beside the application, then on PATH, then in the server's base folder.
 * `serverFolder` is called only at that last step. Each result carries a phrase saying where it
 * was found, and when every place fails the error names them all.
 */
#include "backup/dumpclient.h"

#include "dbaccess/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace backup {

const QStringList DumpClient::kNames{QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")};

namespace {

// The first of the client's names that is a program in one of `folders`
// (every folder of PATH when empty).
QString firstIn(const QStringList& folders)
{
    // Names are the outer loop, so mariadb-dump in any of `folders` wins over mysqldump in an
    // earlier folder; with {base/bin, base}, a mariadb-dump in base beats a mysqldump in base/bin.
    for (const QString& name : DumpClient::kNames) {
        const QString found = QStandardPaths::findExecutable(name, folders);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

DumpClient fromSetting(const Options& options)
{
    const QString& named = options.dumpProgram;
    // A bare name is looked for on PATH, like a command; a path is taken as it is.
    const bool bareName = !named.contains(QLatin1Char('/')) && !named.contains(QLatin1Char('\\'));
    // findExecutable returns an empty string when the name is not on PATH, and the check below
    // turns that into the error.
    const QString path = bareName ? QStandardPaths::findExecutable(named) : named;
    const QFileInfo info(path);
    // A path that exists but is a folder or has no execute permission is rejected as well.
    if (path.isEmpty() || !info.isFile() || !info.isExecutable())
        throw db::Error(QStringLiteral("The dump client %1 named by dump-program in %2 is not a program that can be "
                                       "run; nothing was changed")
                            .arg(QDir::toNativeSeparators(named), options.dumpProgramSource));
    // absoluteFilePath resolves a relative setting such as bin/mariadb-dump against the current
    // folder, so the stored path stays valid if the folder later changes.
    return {info.absoluteFilePath(), QStringLiteral("named by dump-program in %1").arg(options.dumpProgramSource)};
}

} // namespace

DumpClient DumpClient::find(const Options& options, const std::function<QString()>& serverFolder)
{
    if (!options.dumpProgram.isEmpty())
        return fromSetting(options);

    // Without a QCoreApplication the application's folder is unknown, so this step is skipped and
    // the error message shows an empty folder.
    const QString programs = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!programs.isEmpty())
        if (const QString found = firstIn({programs}); !found.isEmpty())
            return {found, QStringLiteral("beside the programs")};
    if (const QString found = firstIn({}); !found.isEmpty())
        return {found, QStringLiteral("on PATH")};

    // cleanPath drops a trailing slash, so "/usr/" gives "/usr/bin" and then "/usr". A result of
    // "." (relative or empty-looking) is not searched.
    const QString base = QDir::cleanPath(serverFolder());
    QStringList serverFolders;
    if (!base.isEmpty() && base != QStringLiteral("."))
        serverFolders << base + QStringLiteral("/bin") << base;
    if (const QString found = serverFolders.isEmpty() ? QString() : firstIn(serverFolders); !found.isEmpty())
        return {found, QStringLiteral("in the server's folder %1").arg(QDir::toNativeSeparators(base))};

    throw db::Error(
        QStringLiteral(
            "No dump client (%1) was found beside the programs (%2), on PATH or in the server's folder (%3); "
            "install the server's client programs (on Debian the package mariadb-client) or name the "
            "client with dump-program in [backup] of tarnel.ini (TARNEL_DUMP_PROGRAM); nothing was changed")
            .arg(kNames.join(QStringLiteral(" or ")), QDir::toNativeSeparators(programs),
                 base.isEmpty() ? QStringLiteral("the server did not name one")
                                : QDir::toNativeSeparators(base) + QStringLiteral(" and its bin")));
}

} // namespace backup
