#pragma once

#include "tariff/observer.h"
#include "tariff/program.h"
#include "tariff/statements.h"

#include "dbaccess/executor.h"

#include <memory>

namespace tariff {

// The tariff update run: carries a program's correspondence rows into
// tarifi of baza and, where it exists, of baza1, one statement at a time.
// A database whose tarifi already has the marker column is left alone.
// The first failing statement ends the run with a db::Error; nothing is
// undone, and the next start decides from the marker column what is left.
// The run reports its progress to an observer and sends every change
// through an executor.
class Run {
public:
    Run(const Program& program, RunObserver& observer, db::Executor& executor = db::Executor::direct());
    ~Run();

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
    template <class Work>
    void reportingFailure(Work&& work);
    Statements& st();
    void runMainPass();
    void runSecondPass();
    void requireColumn(db::Query* probe, const QString& database);
    void updateDatabase(db::Query* requiredColumnProbe, const QString& database);
    void codeWalk();
    void insertNewCode(const db::Value& newCode);
    db::Value insertValue(const Source& source);
    void rateWalk();
    void supersedeWalk();
    void dropScratchTables();

    const Program& program_;
    RunObserver& observer_;
    db::Executor& executor_;
    std::unique_ptr<Statements> statements_;
    int databases_ = 0;
};

} // namespace tariff
