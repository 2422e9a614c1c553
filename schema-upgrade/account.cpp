#include "schema-upgrade/account.h"

namespace upgrade {

void RunAccount::passStarted(const Pass& pass, int)
{
    passes_.append({pass.database.name});
}

void RunAccount::stepDone(int number, StepOutcome outcome)
{
    if (passes_.isEmpty())
        return;
    Tally& tally = passes_.last();
    const StepKind kind = step(number).kind;
    if (kind == StepKind::Unconditional || kind == StepKind::Loop)
        ++tally.everyStart;
    else if (outcome != StepOutcome::InPlace)
        ++tally.acted;
    else
        ++tally.inPlace;
}

void RunAccount::serverWarnings(int, const QList<db::ServerWarning>& warnings)
{
    serverWarnings_ += static_cast<int>(warnings.size());
}

void RunAccount::stampDue(const db::Value& now, const QString& after)
{
    if (now.isNull())
        versionLine_ = QStringLiteral("test.ver: %1 stamped (no version before)").arg(after);
    else if (now.toText() != after)
        versionLine_ = QStringLiteral("test.ver: %1 stamped (was %2)").arg(after, now.toText());
    versionChanged_ = !versionLine_.isEmpty();
}

void RunAccount::newerVersionKept(const db::Value& now, const QString& after)
{
    versionLine_ = QStringLiteral("test.ver: the database is at %1, newer than this upgrade (%2); left alone")
                       .arg(now.toText(), after);
}

QStringList RunAccount::lines() const
{
    QStringList out;
    bool anyActed = false;
    for (const Tally& t : passes_) {
        const QString everyStart = QStringLiteral("%1 steps that run on every start").arg(t.everyStart);
        if (t.acted == 0) {
            out << QStringLiteral("%1: already upgraded, %2 steps in place (and %3)")
                       .arg(t.database)
                       .arg(t.inPlace)
                       .arg(everyStart);
        } else {
            anyActed = true;
            out << QStringLiteral("%1: %2 steps acted, %3 already in place (and %4)")
                       .arg(t.database)
                       .arg(t.acted)
                       .arg(t.inPlace)
                       .arg(everyStart);
        }
    }
    if (!versionLine_.isEmpty())
        out << versionLine_;
    if (serverWarnings_ > 0)
        out << QStringLiteral("%1 warnings from the server while converting stored values (listed on standard error)")
                   .arg(serverWarnings_);
    if (!anyActed && !versionChanged_)
        out << QStringLiteral("nothing to do: every change was already in place");
    return out;
}

} // namespace upgrade
