#include "schema-upgrade/pass.h"

#include "schema-upgrade/datasteps.h"

namespace upgrade {

PassRunner::PassRunner(Holders& holders, PassObserver& observer, db::Executor& executor)
    : holders_(holders), observer_(observer), executor_(executor)
{
}

void PassRunner::run(const Pass& pass, const QList<int>& steps)
{
    for (const int number : steps)
        observer_.stepDone(number, runStep(step(number), pass));
}

StepOutcome PassRunner::runStep(const Step& step, const Pass& pass)
{
    if (step.kind != StepKind::Unconditional) {
        // Probes and row checks are read once, before the first action;
        // the loop's source query is opened afresh the same way.
        db::Query& guard = holders_.query(holderName(step.guard.holder, pass));
        guard.reopen();
        if (step.kind != StepKind::Loop && guard.rowCount() > 0)
            return StepOutcome::InPlace;
    }
    for (const Action& action : step.actions)
        runAction(step, action, pass);
    return StepOutcome::Acted;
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
