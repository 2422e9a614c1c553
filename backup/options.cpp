/*
 * Builds `Options` from the [backup] settings and the command line. backup accepts only yes or no;
 * --no-backup turns backups off whatever the setting says. The folder falls back to a per-user
 * data folder and is always cleaned. dump-program is kept verbatim, together with its source for
 * error messages.
 */
#include "backup/options.h"

#include "dbaccess/error.h"
#include "dbaccess/settings.h"

#include <QDir>
#include <QStandardPaths>

namespace backup {
namespace {

const QString kSection = QStringLiteral("backup");

} // namespace

QString Options::defaultFolder()
{
    // GenericDataLocation is per user, for example ~/.local/share on Linux.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tarnel/backups");
}

Options Options::fromSettings(const QStringList& arguments)
{
    Options o;
    if (const auto wanted = db::Settings::value(kSection, QStringLiteral("backup"), "TARNEL_BACKUP")) {
        // Case and surrounding spaces are ignored, so " No " turns backups off. An empty value is
        // neither yes nor no and throws.
        const QString answer = wanted->text.trimmed().toLower();
        if (answer == QStringLiteral("no")) {
            o.enabled = false;
            o.skipReason = wanted->fromEnvironment ? QStringLiteral("TARNEL_BACKUP=no")
                                                   : QStringLiteral("backup=no in %1").arg(wanted->source);
        } else if (answer != QStringLiteral("yes")) {
            throw db::Error(
                QStringLiteral("The setting backup in %1 is neither yes nor no: %2").arg(wanted->source, wanted->text));
        }
    }
    // Checked after the setting, so the switch overrides backup=yes, and its name replaces a
    // backup=no reason.
    if (arguments.contains(QString::fromLatin1(kNoBackupSwitch))) {
        o.enabled = false;
        o.skipReason = QString::fromLatin1(kNoBackupSwitch);
    }
    const auto folder = db::Settings::value(kSection, QStringLiteral("backup-folder"), "TARNEL_BACKUP_FOLDER");
    // Trailing slashes and "." parts are removed, so "a/./b/" becomes "a/b".
    o.folder = QDir::cleanPath(folder ? folder->text : defaultFolder());
    if (const auto program = db::Settings::value(kSection, QStringLiteral("dump-program"), "TARNEL_DUMP_PROGRAM")) {
        o.dumpProgram = program->text;
        o.dumpProgramSource = program->source;
    }
    return o;
}

} // namespace backup
