#include "schema-upgrade/pass.h"

#include "schema-upgrade/datasteps.h"

namespace upgrade {

PassRunner::PassRunner(Holders& holders, std::function<void()> betweenSteps)
    : holders_(holders), betweenSteps_(std::move(betweenSteps))
{
}

void PassRunner::run(const Pass& pass, const QList<int>& steps)
{
    for (const int number : steps) {
        runStep(step(number), pass);
        if (betweenSteps_)
            betweenSteps_();
    }
}

void PassRunner::runStep(const Step& step, const Pass& pass)
{
    if (step.kind != StepKind::Unconditional) {
        // Probes and row checks are read once, before the first action;
        // the loop's source query is opened afresh the same way.
        db::Query& guard = holders_.query(holderName(step.guard.holder, pass));
        guard.reopen();
        if (step.kind != StepKind::Loop && guard.rowCount() > 0)
            return;
    }
    for (const Action& action : step.actions)
        runAction(step, action, pass);
}

void PassRunner::runAction(const Step& step, const Action& action, const Pass& pass)
{
    const QString first = holderName(action.first.holder, pass);
    switch (action.kind) {
    case ActionKind::Execute:
        holders_.command(first).execute();
        return;
    case ActionKind::SeedGuarantee:
        seedGuarantee(holders_.query(first), holders_.query(holderName(action.second.holder, pass)));
        return;
    case ActionKind::NormaliseFirmNames:
        // The loop walks the rows of the step's source query (qStranski).
        normaliseFirmNames(holders_.query(holderName(step.guard.holder, pass)),
                           holders_.query(first), holders_.command(holderName(action.second.holder, pass)));
        return;
    }
}

} // namespace upgrade
