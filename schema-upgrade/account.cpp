/*
 * Builds the short account of an upgrade run from journal entries fed to record one by one, then
 * printed by lines. Backup entries add a line each, every started pass opens a tally that later
 * step entries update, server warnings are summed, and the version stamp entries leave at most one
 * version line. Step entries count toward the most recently started pass, so entries must arrive
 * in run order.
 */
#include "schema-upgrade/account.h"

namespace upgrade {

void RunAccount::record(const JournalEntry& entry)
{
    std::visit(maintenance::Handle{
                   [this](const entry::Backup& e) {
                       // Backup reports whose account line is empty add nothing.
                       if (const QString line = e.report.accountLine(); !line.isEmpty())
                           backupLines_ << line;
                   },
                   [this](const entry::PassStarted& e) { passes_.append({e.pass->database.name}); },
                   [this](const entry::StepDone& e) {
                       // A step recorded before any pass started is ignored rather than read from
                       // an empty list.
                       if (!passes_.isEmpty())
                           passes_.last().count(e.number, e.outcome);
                   },
                   [this](const entry::ServerWarnings& e) { serverWarnings_ += static_cast<int>(e.warnings.size()); },
                   [this](const entry::StampDue& e) {
                       // A stamp that finds the same version text already there leaves the version
                       // line empty, so the row counts as unchanged.
                       if (e.now.isNull())
                           versionLine_ = QStringLiteral("test.ver: %1 stamped (no version before)").arg(e.after);
                       else if (e.now.toText() != e.after)
                           versionLine_ = QStringLiteral("test.ver: %1 stamped (was %2)").arg(e.after, e.now.toText());
                       versionChanged_ = !versionLine_.isEmpty();
                   },
                   [this](const entry::NewerVersionKept& e) {
                       // The newer version is left alone and versionChanged_ is not set here, so
                       // such a run can still end with the nothing-to-do line.
                       versionLine_ =
                           QStringLiteral("test.ver: the database is at %1, newer than this upgrade (%2); left alone")
                               .arg(e.now.toText(), e.after);
                   },
               },
               entry);
}

QStringList RunAccount::lines() const
{
    QStringList out = backupLines_;
    bool anyActed = false;
    for (const PassTally& t : passes_) {
        // Steps that run on every start are reported in both forms but never make a pass count as
        // having acted.
        const QString everyStart = QStringLiteral("%1 steps that run on every start").arg(t.everyStart);
        if (t.acting == 0) {
            out << QStringLiteral("%1: already upgraded, %2 steps in place (and %3)")
                       .arg(t.database)
                       .arg(t.inPlace)
                       .arg(everyStart);
        } else {
            anyActed = true;
            out << QStringLiteral("%1: %2 steps acted, %3 already in place (and %4)")
                       .arg(t.database)
                       .arg(t.acting)
                       .arg(t.inPlace)
                       .arg(everyStart);
        }
    }
    if (!versionLine_.isEmpty())
        out << versionLine_;
    if (serverWarnings_ > 0)
        out << QStringLiteral("%1 warnings from the server while converting stored values (listed on standard error)")
                   .arg(serverWarnings_);
    // The nothing-to-do line needs both: no pass with an acting step and no stamp that writes the
    // version row.
    if (!anyActed && !versionChanged_)
        out << QStringLiteral("nothing to do: every change was already in place");
    return out;
}

} // namespace upgrade
