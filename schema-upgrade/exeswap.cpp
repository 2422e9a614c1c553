/*
 * Puts the staged executable in place of the executable inside one folder, or reports why it
 * cannot. swapExecutable and checkSwap share beforeMoving, so a missing folder, nothing staged or
 * a staged name that is not a file gives the same result in both. swapExecutable renames the old
 * executable to a free random name, renames the staged file into its place and removes the old one
 * last, undoing the renames in reverse when a step fails. checkSwap only reads file attributes.
 */
#include "schema-upgrade/exeswap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <optional>

namespace upgrade {
namespace {

const QString kExecutable = QStringLiteral("tarnelII.exe");
const QString kStaged = QStringLiteral("tarnelII._");

bool exists(const QString& path)
{
    // QFileInfo::exists reads a symlink whose target is gone as not existing, so such a link is
    // counted here too, and a rename onto its name is not tried as if the name were free.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

QString asideName(const QString& executable)
{
    // Retries until the name is free; the suffix is a random 32-bit number in base 36 (35 gives
    // "z"), so a clash is rare but possible.
    for (;;) {
        const QString name =
            executable + QStringLiteral(".old-") + QString::number(QRandomGenerator::global()->generate(), 36);
        if (!exists(name))
            return name;
    }
}

SwapResult notReplaced(const QString& problem)
{
    return {SwapResult::Outcome::NotReplaced, QStringLiteral("The executable was not replaced: %1.").arg(problem)};
}

// Renames `from` to `to`; on failure, the operating system's reason.
bool rename(const QString& from, const QString& to, QString* reason = nullptr)
{
    QFile file(from);
    if (file.rename(to))
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

// What stops a swap before anything is moved: no folder, nothing staged,
// or a staged name that is not a file. Empty when the swap can be tried.
std::optional<SwapResult> beforeMoving(const QString& folder, const QString& staged)
{
    if (!QDir(folder).exists())
        return notReplaced(QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder)));
    // Nothing staged is no error: the default SwapResult is NothingStaged, and the executable is
    // left alone.
    if (!exists(staged))
        return SwapResult{};
    if (!QFileInfo(staged).isFile())
        return notReplaced(QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(staged)));
    return std::nullopt;
}

} // namespace

SwapResult swapExecutable(const QString& folder)
{
    const QDir dir(folder);
    const QString executable = dir.filePath(kExecutable);
    const QString staged = dir.filePath(kStaged);

    if (const auto stop = beforeMoving(folder, staged))
        return *stop;

    QString reason;
    if (!exists(executable)) {
        if (rename(staged, executable, &reason))
            return {SwapResult::Outcome::Replaced, {}};
        return notReplaced(QStringLiteral("%1 cannot be renamed to %2 (%3)")
                               .arg(QDir::toNativeSeparators(staged), kExecutable, reason));
    }

    const QString aside = asideName(executable);
    if (!rename(executable, aside, &reason)) {
        // Cannot be moved: both files stay as they are.
        return notReplaced(QStringLiteral("%1 cannot be moved aside; is the application running, or the folder "
                                          "not writable? (%2)")
                               .arg(QDir::toNativeSeparators(executable), reason));
    }
    if (!rename(staged, executable, &reason)) {
        // Puts the old executable back under its own name, so the folder still has one; the staged
        // file stays where it was.
        rename(aside, executable);
        return notReplaced(QStringLiteral("%1 cannot be renamed to %2 (%3)")
                               .arg(QDir::toNativeSeparators(staged), kExecutable, reason));
    }
    QFile old(aside);
    if (old.remove())
        return {SwapResult::Outcome::Replaced, {}};
    reason = old.errorString();
    // The old executable cannot be removed (in use, no rights, not a file):
    // undo, so that both files are as they were.
    if (rename(executable, staged) && !rename(aside, executable))
        rename(staged, executable);
    return notReplaced(QStringLiteral("the old %1 cannot be removed; is it in use, or a folder? (%2)")
                           .arg(QDir::toNativeSeparators(executable), reason));
}

} // namespace upgrade

namespace upgrade {

SwapResult checkSwap(const QString& folder)
{
    const QDir dir(folder);
    const QString executable = dir.filePath(kExecutable);
    if (const auto stop = beforeMoving(folder, dir.filePath(kStaged)))
        return *stop;
    // Every rename happens inside this folder, so it must be writable for a swap to succeed.
    if (!QFileInfo(dir.path()).isWritable())
        return notReplaced(QStringLiteral("the folder %1 is not writable").arg(QDir::toNativeSeparators(folder)));
    if (exists(executable) && !QFileInfo(executable).isFile())
        return notReplaced(QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(executable)));
    return {SwapResult::Outcome::Replaced, {}};
}

} // namespace upgrade
