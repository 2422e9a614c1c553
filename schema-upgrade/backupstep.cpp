/*
 * Decides which databases an upgrade will change and dumps them before the run's first change. The
 * backup runs the same upgrade engine once in advance on two sessions of its own, with a recorder
 * that writes the plan down instead of changing anything. The planned passes and a pending version
 * stamp give the list handed to the backup writer. Every outcome, including backups being off,
 * reaches the journal as a backup entry.
 */
#include "schema-upgrade/backupstep.h"

#include "schema-upgrade/plan.h"
#include "schema-upgrade/upgraderun.h"

namespace upgrade {

QStringList databasesChangedBy(const UpgradePlan& plan)
{
    // Without pending work the list is empty even when passes exist, so nothing is dumped.
    if (!plan.pending())
        return {};
    QStringList databases;
    for (const PlannedPass& p : plan.passes)
        databases << p.pass->database.name;
    if (!plan.stamp.isEmpty())
        databases << QStringLiteral("test");
    return databases;
}

UpgradeBackup::UpgradeBackup(backup::Options options, QString versionText, const Journal& journal)
    : writer_(std::move(options), QStringLiteral("schema-upgrade")),
      versionText_(std::move(versionText)),
      journal_(journal)
{
}

void UpgradeBackup::operator()()
{
    const auto report = [this](const backup::Report& r) { journal_.record(entry::Backup{r}); };
    if (!writer_.options().enabled) {
        // A skipped report carries the configured reason, so the account can say why there is no
        // backup.
        report({backup::Report::Stage::Skipped, {}, {}, 0, 0, writer_.options().skipReason});
        return;
    }
    QStringList databases;
    {
        UpgradeComponents lookAhead({QStringLiteral("BackupPlan1"), QStringLiteral("BackupPlan2")});
        PlanRecorder recorder;
        // The recorder serves both as the look-ahead's only journal sink and as its plan recorder,
        // so the look-ahead's entries never reach the run's journal.
        const Journal lookAheadJournal{&recorder};
        UpgradeRun(lookAhead.resources(), versionText_, lookAheadJournal, recorder).run();
        databases = databasesChangedBy(recorder.plan);
    }
    writer_.write(databases, report);
}

} // namespace upgrade
