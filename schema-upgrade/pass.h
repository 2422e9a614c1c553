#pragma once

// The one small engine that runs the step list for either pass.

#include "schema-upgrade/dataconversions.h"
#include "schema-upgrade/holders.h"
#include "schema-upgrade/steplist.h"

#include "dbaccess/error.h"
#include "dbaccess/executor.h"
#include "dbaccess/serverwarnings.h"

#include <optional>

namespace upgrade {

// What a step did in its pass.
enum class StepOutcome {
    Acted,     // its actions ran (always, for an unconditional step)
    Completed, // its first action was in place, and it made the later ones
               // that were missing (a run cut inside the step)
    InPlace,   // its guards found its effects already there; nothing sent but the guards
};

// The step number under which the version stamp reports.
inline constexpr int kVersionStamp = 0;

// What an upgrade run reports as it goes, between two statements: a window
// repaints, an unattended start can sum up, a test can record. Every method
// does nothing unless overridden.
class PassObserver {
public:
    virtual ~PassObserver() = default;

    // A pass over `pass.database` begins; it has `steps` steps.
    virtual void passStarted(const Pass& pass, int steps)
    {
        Q_UNUSED(pass)
        Q_UNUSED(steps)
    }
    // The guard of action `action` (0 is the first) of step `number` found
    // its effect in place, or missing; read only when the step's own guard
    // found its first action in place. `byStamp`: the guard was not read,
    // since the version stamp in test.ver already stands for it.
    virtual void actionChecked(int number, int action, bool inPlace, bool byStamp)
    {
        Q_UNUSED(number)
        Q_UNUSED(action)
        Q_UNUSED(inPlace)
        Q_UNUSED(byStamp)
    }
    // The run has found the version table it stamps at the end; its first
    // change follows.
    virtual void readyToChange() { }
    // Step `number` of the current pass is done.
    virtual void stepDone(int number, StepOutcome outcome)
    {
        Q_UNUSED(number)
        Q_UNUSED(outcome)
    }
    // The server warned about a change that step `number` of the current
    // pass (kVersionStamp: the version stamp) sent: it may have changed a
    // stored value on its own (cut, rounded, clamped, replaced).
    virtual void serverWarnings(int number, const QList<db::ServerWarning>& warnings)
    {
        Q_UNUSED(number)
        Q_UNUSED(warnings)
    }
    // A plan only: the statement of step `number` would change the stored
    // values `changes` describes, and the server would do `behaviour` with them.
    virtual void dataChangesForeseen(int number, const QList<DataChange>& changes, ServerOnMisfit behaviour)
    {
        Q_UNUSED(number)
        Q_UNUSED(changes)
        Q_UNUSED(behaviour)
    }
    // Every pass is done; the version row, holding `now` (null when there is
    // no row yet), is stamped with `after` next.
    virtual void stampDue(const db::Value& now, const QString& after)
    {
        Q_UNUSED(now)
        Q_UNUSED(after)
    }
    // Every pass is done; the version row holds `now`, newer than `after`,
    // and is left as it is.
    virtual void newerVersionKept(const db::Value& now, const QString& after)
    {
        Q_UNUSED(now)
        Q_UNUSED(after)
    }
    // Every pass is done and the version is stamped (or, newer, kept).
    virtual void finished() { }
    // The run stopped at `error`; it propagates to the caller after this.
    virtual void failed(const db::Error& error) { Q_UNUSED(error) }
};

// Hands every report to each observer in turn, in the order given. Every
// report of the interface is passed on here, so an observer added to a run
// hears all of them.
class PassObservers : public PassObserver {
public:
    explicit PassObservers(QList<PassObserver*> all) : all_(std::move(all)) { }

    void passStarted(const Pass& pass, int steps) override;
    void actionChecked(int number, int action, bool inPlace, bool byStamp) override;
    void readyToChange() override;
    void stepDone(int number, StepOutcome outcome) override;
    void serverWarnings(int number, const QList<db::ServerWarning>& warnings) override;
    void dataChangesForeseen(int number, const QList<DataChange>& changes, ServerOnMisfit behaviour) override;
    void stampDue(const db::Value& now, const QString& after) override;
    void newerVersionKept(const db::Value& now, const QString& after) override;
    void finished() override;
    void failed(const db::Error& error) override;

private:
    template <class Report> void each(Report&& report)
    {
        for (PassObserver* o : all_)
            report(*o);
    }

    QList<PassObserver*> all_;
};

class PassRunner {
public:
    // Every statement that changes the database goes through `executor`.
    PassRunner(Holders& holders, PassObserver& observer, db::Executor& executor = db::Executor::direct());

    // Runs the given steps of the pass, in the order given, on the
    // connection whose current database is already the pass's database,
    // reporting each step to the observer. The first error ends the run and
    // propagates.
    void run(const Pass& pass, const QList<int>& steps);
    StepOutcome runStep(const Step& step, const Pass& pass);

    // test.ver holds the upgrade's version (or a later one): the checks
    // read only until then count as in place.
    void setVersionStamped(bool stamped) { versionStamped_ = stamped; }

private:
    void runAction(const Step& step, const Action& action, const Pass& pass);
    void runActions(const Step& step, const Pass& pass);
    ServerOnMisfit serverOnMisfit();
    bool inPlace(const Check& check, const Pass& pass, bool earlierActionActed);

    Holders& holders_;
    bool versionStamped_ = false;
    PassObserver& observer_;
    int currentStep_ = 0;
    std::optional<ServerOnMisfit> serverOnMisfit_; // read once, when first needed
    db::WarningReadingExecutor executor_;
};

} // namespace upgrade
