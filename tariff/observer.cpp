/*
 * Forwards each run report from RunObservers to every added observer, in the order they were
 * added, and then to the observer given at construction. Each override only wraps its call in a
 * lambda and hands it to the shared loop.
 */
#include "tariff/observer.h"

namespace tariff {

// The last observer is not kept in others_ but is called after the loop, so with no observers
// added it is the only one reached.
template <class Report> void RunObservers::each(Report&& report)
{
    for (RunObserver* other : others_)
        report(*other);
    report(last_);
}

void RunObservers::databasesFound(int databases)
{
    each([&](RunObserver& o) { o.databasesFound(databases); });
}

void RunObservers::passStarted(const QString& database)
{
    each([&](RunObserver& o) { o.passStarted(database); });
}

void RunObservers::passRefused(const QString& database, const QString& reason)
{
    each([&](RunObserver& o) { o.passRefused(database, reason); });
}

void RunObservers::codeIndex(CodeIndex index)
{
    each([&](RunObserver& o) { o.codeIndex(index); });
}

void RunObservers::maximumKnown(int walkRows)
{
    each([&](RunObserver& o) { o.maximumKnown(walkRows); });
}

void RunObservers::stepDone(const WalkStep& step)
{
    each([&](RunObserver& o) { o.stepDone(step); });
}

void RunObservers::passFinished(const QString& database, PassOutcome outcome)
{
    each([&](RunObserver& o) { o.passFinished(database, outcome); });
}

void RunObservers::serverWarnings(const QString& database, const QList<db::ServerWarning>& warnings)
{
    each([&](RunObserver& o) { o.serverWarnings(database, warnings); });
}

void RunObservers::finished()
{
    each([](RunObserver& o) { o.finished(); });
}

void RunObservers::failed(const db::Error& error)
{
    each([&](RunObserver& o) { o.failed(error); });
}

} // namespace tariff
