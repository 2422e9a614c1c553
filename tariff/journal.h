#pragma once

#include "backup/report.h"
#include "dbaccess/error.h"
#include "dbaccess/serverwarnings.h"
#include "dbaccess/value.h"
#include "maintenance/journal.h"

#include <QString>

#include <array>

namespace tariff {

// The three walks of a pass, one row of built-in data at a time.
enum class Walk {
    Codes,     // the correspondence rows: each new code marked or inserted
    Rates,     // the rate changes (tariff-revise)
    Supersede, // the correspondence rows again: each old code marked as superseded
};

// What one row of a walk did to tarifi.
enum class Change {
    None,        // nothing: the code is not in tarifi
    Inserted,    // a missing new code inserted, copied from its old code's row
    Marked,      // the rows of a present new code marked
    RateChanged, // the rows of a present code given their new rate
    Superseded,  // the rows of an old code marked as superseded
};

// One row of a walk is done: what it did (an entry of the journal).
struct WalkStep {
    Walk walk;
    Change change = Change::None;
    db::Value code;   // the code the row acted on
    quint64 rows = 0; // rows of tarifi the statement found (0 when none was sent)
};

// How the walks of a pass find the rows of a code in tarifi: through an
// index on tarifa, without which every lookup reads the whole table.
enum class CodeIndex {
    Own,       // tarifi has one of its own, used as it is
    Temporary, // it has none: the pass adds tarnel_tarifa and drops it at its end
    LeftOver,  // tarnel_tarifa, left by a cut pass: used, and dropped at the end
};

// The name of the index on tarifa a pass adds for itself and drops again.
inline const QString kCodeIndex = QStringLiteral("tarnel_tarifa");

// How a pass left its database.
enum class PassOutcome {
    Updated,        // the pass ran
    AlreadyUpdated, // the marker column was there: nothing sent but the probes
    Resumed,        // a pass cut earlier ran again to its end
};

namespace entry {

// The run found `databases` company databases: 1 (baza) or 2 (baza and baza1).
struct DatabasesFound {
    int databases;
};
// A pass begins to update `database`: its marker column is missing, or its
// pass was cut and runs again.
struct PassStarted {
    QString database;
};
// `database` lacks the column the program requires before it changes
// anything: the run stops with `reason`, and nothing in it is changed.
struct PassRefused {
    QString database;
    QString reason;
};
// The backup of the current pass's database, before its first change:
// being written, written, or none and why.
struct Backup {
    backup::Report report;
};
// How the current pass's walks look their codes up.
struct CodesIndexed {
    CodeIndex index;
};
// The code walk of the current pass has this many rows.
struct WalkLength {
    int rows;
};
// The server warned about a change the current pass sent to `database`:
// it may have changed a stored value on its own.
struct ServerWarnings {
    QString database;
    QList<db::ServerWarning> warnings;
};
// `database` is done with: updated now, or found already updated.
struct PassFinished {
    QString database;
    PassOutcome outcome;
};
// The run is complete: every database found is updated.
struct Finished { };
// The run stopped at `error`; it propagates to the caller after this.
struct Failed {
    const db::Error& error;
};

} // namespace entry

// What a tariff run records as it goes, between two statements. A window
// paints it, an unattended start and a plan sum it up, a test records it.
using Journal = maintenance::Journal<entry::DatabasesFound, entry::PassStarted, entry::PassRefused, entry::Backup,
                                     entry::CodesIndexed, entry::WalkLength, WalkStep, entry::ServerWarnings,
                                     entry::PassFinished, entry::Finished, entry::Failed>;
using JournalEntry = Journal::Entry;
using JournalSink = Journal::Sink;

// The rows a pass changed (or would), by kind of change: what the run's
// account and the plan both count.
class ChangeTally {
public:
    void count(Change change) { ++counts_[static_cast<std::size_t>(change)]; }
    int operator[](Change change) const { return counts_[static_cast<std::size_t>(change)]; }

private:
    std::array<int, 5> counts_{};
};

} // namespace tariff
