#pragma once

// The one small engine that runs the step list for either pass.

#include "schema-upgrade/holders.h"
#include "schema-upgrade/steplist.h"

#include <functional>

namespace upgrade {

class PassRunner {
public:
    // `betweenSteps` runs after every step (the window repaints there).
    PassRunner(Holders& holders, std::function<void()> betweenSteps = {});

    // Runs the given steps of the pass, in the order given, on the
    // connection whose current database is already the pass's database.
    // The first error ends the run and propagates.
    void run(const Pass& pass, const QList<int>& steps);
    void runStep(const Step& step, const Pass& pass);

private:
    void runAction(const Step& step, const Action& action, const Pass& pass);

    Holders& holders_;
    std::function<void()> betweenSteps_;
};

} // namespace upgrade
