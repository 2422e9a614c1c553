#pragma once

// The backup an upgrade writes before its first change, of each database
// the run will change.

#include "backup/writer.h"
#include "schema-upgrade/journal.h"

#include <QStringList>

namespace upgrade {

struct UpgradePlan;

// The databases a run with this plan changes: none when nothing is
// pending; else every database a pass goes over (the steps that run on
// every start change them too), and test when the version row is written.
QStringList databasesChangedBy(const UpgradePlan& plan);

// Run by the upgrade once its version table is found: a look-ahead plan of
// the run (the same engine, its changes written down, on two sessions of its
// own beside the run's) finds what will change, and those databases are
// dumped. With backups off nothing is read; the journal says why there is
// none.
class UpgradeBackup {
public:
    UpgradeBackup(backup::Options options, QString versionText, const Journal& journal);
    void operator()();

private:
    backup::Writer writer_;
    QString versionText_;
    const Journal& journal_;
};

} // namespace upgrade
