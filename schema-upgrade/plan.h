#pragma once

// The plan of an upgrade: the run itself, on the same step list and the same
// engine, with an executor that writes each change down instead of sending
// it. The guards' probes and row checks and the reads the data steps need
// still go to the server; nothing else does.

#include "schema-upgrade/exeswap.h"
#include "schema-upgrade/journal.h"
#include "schema-upgrade/pass.h"
#include "schema-upgrade/upgraderun.h"

#include "backup/options.h"
#include "dbaccess/executor.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace upgrade {

// A statement the run would send: its holder and its text as sent.
struct PlannedStatement {
    QString holder;
    QString text;
};

// One action of a guarded step with several actions, and whether it would act.
struct PlannedAction {
    int index = 0; // 0: the first action, which the step's own guard stands for
    bool acts = true;
    bool guarded = false; // its own guard was read (the first action's effect was in place)
    bool byStamp = false; // in place because test.ver holds the version; its guard was not read
};

struct PlannedStep {
    int number = 0;
    StepOutcome outcome = StepOutcome::Acted;
    QList<PlannedStatement> statements;
    QList<PlannedAction> actions; // guarded steps with several actions only
    // Stored values the step's statement would change (it redefines columns),
    // and what the server would do with them.
    QList<DataChange> dataChanges;
    ServerOnMisfit onMisfit = ServerOnMisfit::ChangesWithWarning;

    // The step's own guard found its first action's effect in place (the
    // step may still act: a run cut inside it left later actions undone).
    bool firstInPlace() const;

    // Unconditional steps and the loop act on every start: listed, but
    // not work that is pending.
    bool everyStart() const { return step(number).runsEveryStart(); }
};

struct PlannedPass {
    const Pass* pass = nullptr;
    QList<PlannedStep> steps;
    PassTally tally; // as the run's account counts them
};

struct UpgradePlan {
    QList<PlannedPass> passes;
    db::Value versionNow; // null: test.ver has no row yet
    QString versionAfter;
    bool versionNewer = false; // versionNow is newer than versionAfter: the row is left alone
    QList<PlannedStatement> stamp;
    SwapResult swap;        // Replaced: the staged file would be put in place
    backup::Options backup; // where the run would write its backups, or why none

    // True when a guarded step would act, a step would change stored
    // values, or the version row does not hold the version yet.
    bool pending() const;
    QStringList text() const;
    QJsonObject json() const;
};

// Records the run's changes instead of sending them, step by step.
class PlanRecorder : public JournalSink, public db::Executor {
public:
    quint64 execute(db::Command& command) override;
    bool sendsChanges() const override { return false; }

    void record(const JournalEntry& entry) override;

    UpgradePlan plan;

private:
    void stepDone(int number, StepOutcome outcome);

    QList<PlannedStatement> current_; // since the last step ended
    QList<PlannedAction> checked_;    // the same
    QList<DataChange> dataChanges_;   // the same
    ServerOnMisfit onMisfit_ = ServerOnMisfit::ChangesWithWarning;
};

// The plan of an upgrade run on `components` that would stamp `versionText`,
// and what the executable swap in `applicationFolder` would do.
UpgradePlan planUpgrade(UpgradeComponents& components, const QString& versionText, const QString& applicationFolder);

} // namespace upgrade
