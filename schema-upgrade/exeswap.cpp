#include "schema-upgrade/exeswap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace upgrade {
namespace {

bool exists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

QString asideName(const QString& executable)
{
    for (;;) {
        const QString name = executable + QStringLiteral(".old-")
            + QString::number(QRandomGenerator::global()->generate(), 36);
        if (!exists(name))
            return name;
    }
}

} // namespace

bool swapExecutable(const QString& folder)
{
    const QDir dir(folder);
    const QString executable = dir.filePath(QStringLiteral("tarnelII.exe"));
    const QString staged = dir.filePath(QStringLiteral("tarnelII._"));

    if (!QFileInfo(staged).isFile())
        return false;
    if (!exists(executable))
        return QFile::rename(staged, executable);

    const QString aside = asideName(executable);
    if (!QFile::rename(executable, aside))
        return false; // cannot be moved: both files stay as they are
    if (!QFile::rename(staged, executable)) {
        QFile::rename(aside, executable);
        return false;
    }
    if (QFile::remove(aside))
        return true;
    // The old executable cannot be removed (in use, no rights, not a file):
    // undo, so that both files are as they were.
    if (QFile::rename(executable, staged) && !QFile::rename(aside, executable))
        QFile::rename(staged, executable);
    return false;
}

} // namespace upgrade
