#pragma once

#include "dbaccess/error.h"
#include "dbaccess/serverwarnings.h"
#include "dbaccess/value.h"

#include <QList>
#include <QString>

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

// What a tariff run reports as it goes, between two statements. A window
// paints it, an unattended start can sum it up, a test can record it. Every
// method does nothing unless overridden.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The run found `databases` company databases: 1 (baza) or 2 (baza and baza1).
    virtual void databasesFound(int databases) { Q_UNUSED(databases) }
    // A pass begins to update `database`: its marker column is missing, or
    // its pass was cut and runs again.
    virtual void passStarted(const QString& database) { Q_UNUSED(database) }
    // `database` lacks the column the program requires before it changes
    // anything: the run stops with `reason`, and nothing in it is changed.
    virtual void passRefused(const QString& database, const QString& reason)
    {
        Q_UNUSED(database)
        Q_UNUSED(reason)
    }
    // How the current pass's walks look their codes up.
    virtual void codeIndex(CodeIndex index) { Q_UNUSED(index) }
    // The code walk of the current pass has this many rows.
    virtual void maximumKnown(int walkRows) { Q_UNUSED(walkRows) }
    virtual void stepDone(const WalkStep& step) { Q_UNUSED(step) }
    // The server warned about a change the current pass sent to
    // `database`: it may have changed a stored value on its own.
    virtual void serverWarnings(const QString& database, const QList<db::ServerWarning>& warnings)
    {
        Q_UNUSED(database)
        Q_UNUSED(warnings)
    }
    // `database` is done with: updated now, or found already updated.
    virtual void passFinished(const QString& database, PassOutcome outcome)
    {
        Q_UNUSED(database)
        Q_UNUSED(outcome)
    }
    // The run is complete: every database found is updated.
    virtual void finished() { }
    // The run stopped at `error`; it propagates to the caller after this.
    virtual void failed(const db::Error& error) { Q_UNUSED(error) }
};

// Hands every report to each added observer in turn, then to `last`.
class RunObservers : public RunObserver {
public:
    explicit RunObservers(RunObserver& last) : last_(last) { }
    void add(RunObserver& observer) { others_.append(&observer); }

    void databasesFound(int databases) override;
    void passStarted(const QString& database) override;
    void passRefused(const QString& database, const QString& reason) override;
    void codeIndex(CodeIndex index) override;
    void maximumKnown(int walkRows) override;
    void stepDone(const WalkStep& step) override;
    void serverWarnings(const QString& database, const QList<db::ServerWarning>& warnings) override;
    void passFinished(const QString& database, PassOutcome outcome) override;
    void finished() override;
    void failed(const db::Error& error) override;

private:
    template <class Report> void each(Report&& report);

    RunObserver& last_;
    QList<RunObserver*> others_;
};

} // namespace tariff
