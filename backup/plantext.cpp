/*
 * Renders the backup part of a plan, as one line of text and as JSON. Both functions tell apart
 * the same three cases: no databases, backups off, and backups on.
 */
#include "backup/plantext.h"

#include <QDir>
#include <QJsonArray>

namespace backup {
namespace {

// "baza", "baza and test", "baza, baza1 and test"
QString listed(const QStringList& names)
{
    // A single name is returned as it is, and an empty list gives an empty string.
    if (names.size() < 2)
        return names.join(QString());
    // For {a, b, c}: "a, b" + " and " + "c".
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

} // namespace

QString planLine(const Options& options, const QStringList& databases, const QString& when)
{
    // Tested before `enabled`, so an empty list reads "nothing would change" even when backups are
    // off.
    if (databases.isEmpty())
        return QStringLiteral("backup: none, nothing would change");
    if (!options.enabled)
        return QStringLiteral("backup: none (%1)").arg(options.skipReason);
    return QStringLiteral("backup: %1, one file each, into %2, %3")
        .arg(listed(databases), QDir::toNativeSeparators(options.folder), when);
}

QJsonObject planJson(const Options& options, const QStringList& databases)
{
    // With backups off the database list is empty. "skipped" stays null when backups are on or
    // there is nothing to back up, so a disabled run with no databases also shows null.
    return {{QStringLiteral("databases"), options.enabled ? QJsonArray::fromStringList(databases) : QJsonArray()},
            {QStringLiteral("folder"), QDir::toNativeSeparators(options.folder)},
            {QStringLiteral("skipped"),
             options.enabled || databases.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(options.skipReason)}};
}

} // namespace backup
