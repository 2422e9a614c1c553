#pragma once

// The one small engine that runs the step list for either pass.

#include "schema-upgrade/dataconversions.h"
#include "schema-upgrade/holders.h"
#include "schema-upgrade/journal.h"
#include "schema-upgrade/steplist.h"

#include "dbaccess/error.h"
#include "dbaccess/executor.h"
#include "dbaccess/serverwarnings.h"

#include <optional>

namespace upgrade {

class PassRunner {
public:
    // Every statement that changes the database goes through `executor`.
    PassRunner(Holders& holders, const Journal& journal, db::Executor& executor = db::Executor::direct());

    // Runs the given steps of the pass, in the order given, on the
    // connection whose current database is already the pass's database,
    // recording each step in the journal. The first error ends the run and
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
    const Journal& journal_;
    int currentStep_ = 0;
    std::optional<ServerOnMisfit> serverOnMisfit_; // read once, when first needed
    db::WarningReadingExecutor executor_;
};

} // namespace upgrade
