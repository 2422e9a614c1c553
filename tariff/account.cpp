/*
 * Builds an unattended run's account from the journal: step entries tally changes for the current
 * pass, each finished pass turns its tally into a line, backup report lines are kept between them,
 * and server warnings are only counted until lines() adds the totals.
 */
#include "tariff/account.h"

namespace tariff {

void RunAccount::record(const JournalEntry& entry)
{
    // Each pass line counts only its own steps.
    std::visit(maintenance::Handle{
                   [this](const entry::PassStarted&) { current_ = {}; },
                   [this](const entry::Backup& e) {
                       if (const QString line = e.report.accountLine(); !line.isEmpty())
                           lines_ << line;
                   },
                   [this](const WalkStep& step) { current_.count(step.change); },
                   [this](const entry::ServerWarnings& e) { serverWarnings_ += static_cast<int>(e.warnings.size()); },
                   [this](const entry::PassFinished& e) { passFinished(e.database, e.outcome); },
               },
               entry);
}

void RunAccount::passFinished(const QString& database, PassOutcome outcome)
{
    // An already updated pass gets a line but leaves anyUpdated_ unset.
    if (outcome == PassOutcome::AlreadyUpdated) {
        lines_ << QStringLiteral("%1: already updated").arg(database);
        return;
    }
    anyUpdated_ = true;
    const QString resumed =
        outcome == PassOutcome::Resumed ? QStringLiteral("interrupted update finished, ") : QString();
    QString line = QStringLiteral("%1: %2%3 codes inserted, %4 marked, %5 superseded")
                       .arg(database, resumed)
                       .arg(current_[Change::Inserted])
                       .arg(current_[Change::Marked])
                       .arg(current_[Change::Superseded]);
    // Rate changes are appended only when constructed with withRates.
    if (withRates_)
        line += QStringLiteral(", %1 rates changed").arg(current_[Change::RateChanged]);
    lines_ << line;
}

QStringList RunAccount::lines() const
{
    QStringList out = lines_;
    if (serverWarnings_ > 0)
        out << QStringLiteral("%1 warnings from the server while converting stored values (listed on standard error)")
                   .arg(serverWarnings_);
    // Shown unless some pass finished with an outcome other than already updated, so also when
    // none finished.
    if (!anyUpdated_)
        out << QStringLiteral("nothing to do: every database was already updated");
    return out;
}

} // namespace tariff
