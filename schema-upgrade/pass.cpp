#include "schema-upgrade/pass.h"

#include "schema-upgrade/datasteps.h"

namespace upgrade {

PassRunner::PassRunner(Holders& holders, const Journal& journal, db::Executor& executor)
    : holders_(holders), journal_(journal), executor_(executor)
{
}

void PassRunner::run(const Pass& pass, const QList<int>& steps)
{
    for (const int number : steps)
        journal_.record(entry::StepDone{number, runStep(step(number), pass)});
}

StepOutcome PassRunner::runStep(const Step& step, const Pass& pass)
{
    bool firstInPlace = false;
    if (step.kind != StepKind::Unconditional) {
        // Probes and row checks are read once, before the first action;
        // the loop's source query is opened afresh the same way.
        db::Query& guard = holders_.query(holderName(step.guard.holder, pass));
        guard.reopen();
        firstInPlace = step.kind != StepKind::Loop && guard.rowCount() > 0;
    }
    if (!firstInPlace) {
        for (const Action& action : step.actions)
            runAction(step, action, pass);
        return StepOutcome::Acted;
    }
    // The step has acted before, perhaps only in part: a run cut inside it
    // left its later actions undone. Each runs when its own guard finds
    // its effect missing.
    bool acted = false;
    for (std::size_t i = 1; i < step.actions.size(); ++i) {
        const Action& action = step.actions[i];
        const bool byStamp = action.guard.untilStamped && versionStamped_;
        const bool present = byStamp || inPlace(action.guard, pass, acted);
        journal_.record(entry::ActionChecked{step.number, static_cast<int>(i), present, byStamp});
        if (present)
            continue;
        runAction(step, action, pass);
        acted = true;
    }
    return acted ? StepOutcome::Completed : StepOutcome::InPlace;
}

// The guard of a later action may read what an earlier action of the step
// makes (a column, a table). When that action was only written down (a
// plan), the read can meet no such column or table: the run would have
// made it, new and empty, just before, and the guard would find nothing.
bool PassRunner::inPlace(const Check& check, const Pass& pass, bool earlierActionActed)
{
    db::Query& guard = holders_.query(holderName(check.holder.holder, pass));
    const bool madeOnlyOnPaper = earlierActionActed && !executor_.sendsChanges();
    try {
        guard.reopen();
        return guard.rowCount() > 0;
    } catch (const db::NoSuchColumn&) {
        if (!madeOnlyOnPaper)
            throw;
    } catch (const db::NoSuchTable&) {
        if (!madeOnlyOnPaper)
            throw;
    }
    return false;
}

void PassRunner::runAction(const Step& step, const Action& action, const Pass& pass)
{
    const QString first = holderName(action.first.holder, pass);
    switch (action.kind) {
    case ActionKind::Execute:
        executor_.execute(holders_.command(first));
        return;
    case ActionKind::SeedGuarantee:
        seedGuarantee(holders_.query(first), holders_.query(holderName(action.second.holder, pass)), executor_);
        return;
    case ActionKind::NormaliseFirmNames:
        // The loop walks the rows of the step's source query (qStranski).
        normaliseFirmNames(holders_.query(holderName(step.guard.holder, pass)), holders_.query(first),
                           holders_.command(holderName(action.second.holder, pass)), executor_);
        return;
    }
}

} // namespace upgrade
