#pragma once

#include "tariff/journal.h"
#include "tariff/program.h"
#include "tariff/statements.h"

#include "backup/writer.h"
#include "dbaccess/executor.h"
#include "dbaccess/serverwarnings.h"

#include <functional>
#include <memory>

namespace tariff {

struct DataRows;
class Tarifi;

// The tariff update run: carries a program's correspondence rows into
// tarifi of baza and, where it exists, of baza1, one statement at a time.
// A database whose tarifi already has the marker column is left alone,
// unless one of the pass's scratch tables is still there: a pass that
// completes drops them, so that pass was cut, and it runs again (without
// adding the marker column), its code walk going on after the rows the cut
// pass completed, which gives what an uninterrupted pass gives.
// The first failing statement ends the run with a db::Error; nothing is
// undone, and the next start decides from the marker column and the
// scratch tables what is left. Each entry point of a run (not of a plan)
// holds the server's maintenance lock (db::MaintenanceLock) while it works.
// The run records its progress in a journal and sends every change
// through an executor.
class Run {
public:
    Run(const Program& program, const Journal& journal, db::Executor& executor = db::Executor::direct());
    ~Run();

    // A plan: the same passes on the same reads, with each change worked out
    // instead of sent and the scratch rows taken from the built-in data, so
    // that the journal tells what a run would do. Sends nothing but the
    // probes and the reads of tarifi.
    static std::unique_ptr<Run> plan(const Program& program, const Journal& journal);

    // Backs up each database just before its pass changes it (a database
    // already updated gets none); a plan writes none.
    void setBackup(backup::Writer* writer) { backup_ = writer; }

    // Opens the session now rather than at the first statement.
    void connect();

    // The main pass over baza; ends the run, or goes on to the second pass.
    void mainPass();
    // The second pass: switches to baza1 and updates it; ends the run.
    void secondPass();
    // Marks the old codes of the correspondence rows in the current database.
    void supersedeMarking();

    // Company databases found by the main pass: 0 before it, then 1 or 2.
    int databases() const { return databases_; }

private:
    using MakeTarifi = std::function<std::unique_ptr<Tarifi>(Statements&)>;
    enum class Mode { Run, Plan };
    Run(const Program& program, const Journal& journal, MakeTarifi makeTarifi, Mode mode);

    enum class Marker { Add, AlreadyThere };

    template <class Work> void asMaintenanceRun(Work&& work);
    Statements& st();
    Tarifi& tarifi();
    void runMainPass();
    void runSecondPass(PassOutcome outcome = PassOutcome::Updated);
    PassOutcome outcomeFound(Statements::DatabaseProbes& probes);
    void passOver(Statements::DatabaseProbes& probes, PassOutcome outcome);
    void requireColumn(db::Query& probe, const QString& database);
    void runPass(Marker marker, db::Query& codeIndexProbe);
    CodeIndex indexCodes(db::Query& probe);
    int completedPairs(const DataRows& pairs);
    void codeWalk(const DataRows& pairs, int from);
    void rateWalk();
    void supersedeWalk();
    void dropScratchTables();

    const Program& program_;
    const Journal& journal_;
    MakeTarifi makeTarifi_;
    Mode mode_;
    std::unique_ptr<Statements> statements_;
    std::unique_ptr<Tarifi> tarifi_;
    int databases_ = 0;
    // The database the connection works on, named in the server's warnings.
    QString database_;
    std::unique_ptr<db::WarningReadingExecutor> warningReader_;
    backup::Writer* backup_ = nullptr;
};

} // namespace tariff
