#include "tariff/account.h"

namespace tariff {

void RunAccount::passStarted(const QString&)
{
    current_ = {};
}

void RunAccount::stepDone(const WalkStep& step)
{
    switch (step.change) {
    case Change::None:
        return;
    case Change::Inserted:
        ++current_.inserted;
        return;
    case Change::Marked:
        ++current_.marked;
        return;
    case Change::RateChanged:
        ++current_.ratesChanged;
        return;
    case Change::Superseded:
        ++current_.superseded;
        return;
    }
}

void RunAccount::passFinished(const QString& database, PassOutcome outcome)
{
    if (outcome == PassOutcome::AlreadyUpdated) {
        lines_ << QStringLiteral("%1: already updated").arg(database);
        return;
    }
    anyUpdated_ = true;
    const QString resumed =
        outcome == PassOutcome::Resumed ? QStringLiteral("interrupted update finished, ") : QString();
    QString line = QStringLiteral("%1: %2%3 codes inserted, %4 marked, %5 superseded")
                       .arg(database, resumed)
                       .arg(current_.inserted)
                       .arg(current_.marked)
                       .arg(current_.superseded);
    if (withRates_)
        line += QStringLiteral(", %1 rates changed").arg(current_.ratesChanged);
    lines_ << line;
}

void RunAccount::serverWarnings(const QString&, const QList<db::ServerWarning>& warnings)
{
    serverWarnings_ += static_cast<int>(warnings.size());
}

QStringList RunAccount::lines() const
{
    QStringList out = lines_;
    if (serverWarnings_ > 0)
        out << QStringLiteral("%1 warnings from the server while converting stored values (listed on standard error)")
                   .arg(serverWarnings_);
    if (!anyUpdated_)
        out << QStringLiteral("nothing to do: every database was already updated");
    return out;
}

} // namespace tariff
