#pragma once

// What an upgrade run records as it goes, between two statements: the
// window repaints from it, the unattended account and the plan sum it up,
// tests record it.

#include "schema-upgrade/dataconversions.h"
#include "schema-upgrade/steplist.h"

#include "backup/report.h"
#include "dbaccess/error.h"
#include "dbaccess/serverwarnings.h"
#include "dbaccess/value.h"
#include "maintenance/journal.h"

namespace upgrade {

// What a step did in its pass.
enum class StepOutcome {
    Acted,     // its actions ran (always, for an unconditional step)
    Completed, // its first action was in place, and it made the later ones
               // that were missing (a run cut inside the step)
    InPlace,   // its guards found its effects already there; nothing sent but the guards
};

// The step number under which the version stamp's warnings are recorded.
inline constexpr int kVersionStamp = 0;

namespace entry {

// The maintenance lock is taken: this start is the one that runs.
struct RunStarted { };
// The staged executable was there but could not be put in place; the
// upgrade of the databases goes on all the same.
struct ExecutableNotReplaced {
    QString problem;
};
// The backup before the first change: a file being written, written, or
// none and why.
struct Backup {
    backup::Report report;
};
// The run has found the version table it stamps at the end; its first
// change follows.
struct ReadyToChange { };
// A pass over `pass->database` begins; it has `steps` steps.
struct PassStarted {
    const Pass* pass;
    int steps;
};
// The guard of action `action` (0 is the first) of step `number` found its
// effect in place, or missing; read only when the step's own guard found
// its first action in place. `byStamp`: the guard was not read, since the
// version stamp in test.ver already stands for it.
struct ActionChecked {
    int number;
    int action;
    bool inPlace;
    bool byStamp;
};
// Step `number` of the current pass is done.
struct StepDone {
    int number;
    StepOutcome outcome;
};
// The server warned about a change that step `number` of the current pass
// (kVersionStamp: the version stamp) sent: it may have changed a stored
// value on its own (cut, rounded, clamped, replaced).
struct ServerWarnings {
    int number;
    QList<db::ServerWarning> warnings;
};
// A plan only: the statement of step `number` would change the stored
// values `changes` describes, and the server would do `behaviour` with them.
struct DataChangesForeseen {
    int number;
    QList<DataChange> changes;
    ServerOnMisfit behaviour;
};
// Every pass is done; the version row, holding `now` (null when there is no
// row yet), is stamped with `after` next.
struct StampDue {
    db::Value now;
    QString after;
};
// Every pass is done; the version row holds `now`, newer than `after`, and
// is left as it is.
struct NewerVersionKept {
    db::Value now;
    QString after;
};
// Every pass is done and the version is stamped (or, newer, kept).
struct Finished { };
// The run stopped at `error`; it propagates to the caller after this.
struct Failed {
    const db::Error& error;
};

} // namespace entry

using Journal = maintenance::Journal<entry::RunStarted, entry::ExecutableNotReplaced, entry::Backup,
                                     entry::ReadyToChange, entry::PassStarted, entry::ActionChecked, entry::StepDone,
                                     entry::ServerWarnings, entry::DataChangesForeseen, entry::StampDue,
                                     entry::NewerVersionKept, entry::Finished, entry::Failed>;
using JournalEntry = Journal::Entry;
using JournalSink = Journal::Sink;

// The counts of one pass that the account and the plan both give: guarded
// steps that act (or would), those in place, those that run on every start.
struct PassTally {
    QString database;
    int acting = 0;
    int inPlace = 0;
    int everyStart = 0;

    void count(int number, StepOutcome outcome)
    {
        if (step(number).runsEveryStart())
            ++everyStart;
        else if (outcome == StepOutcome::InPlace)
            ++inPlace;
        else
            ++acting;
    }
};

} // namespace upgrade
