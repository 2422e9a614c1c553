#pragma once

// What a plan says of the backups its run would write.

#include "backup/options.h"

#include <QJsonObject>
#include <QStringList>

namespace backup {

// "backup: baza and test, one file each, into <folder>, <when>" (when:
// "before the first change"), "backup: none (--no-backup)", or "backup:
// none, nothing would change" when `databases` is empty.
QString planLine(const Options& options, const QStringList& databases, const QString& when);
// {"databases": [...], "folder": "...", "skipped": null or the reason}
QJsonObject planJson(const Options& options, const QStringList& databases);

} // namespace backup
