#pragma once

#include "tariff/program.h"
#include "tariff/statements.h"

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace tariff {

// The controls of the window that the run uses, and how it ends.
struct Controls {
    QLabel& label;            // "1" or "2": the number of company databases found
    QProgressBar& bar;        // position in the code walk
    QAbstractButton& start;   // the main pass's button, disabled once it ran
    std::function<void()> finish; // closes the window: the run is complete
};

// The tariff update run: carries a program's correspondence rows into
// tarifi of baza and, where it exists, of baza1, one statement at a time.
// A database whose tarifi already has the marker column is left alone.
// The first failing statement ends the run with a db::Error; nothing is
// undone, and the next start decides from the marker column what is left.
class Run {
public:
    Run(const Program& program, Controls controls);
    ~Run();

    // Opens the session now rather than at the first statement.
    void connect();

    // The main pass over baza; ends the run, or goes on to the second pass.
    void mainPass();
    // The second pass: switches to baza1 and updates it; ends the run.
    void secondPass();
    // Marks the old codes of the correspondence rows in the current database.
    void supersedeMarking();

private:
    Statements& st();
    void requireColumn(db::Query* probe, const QString& database);
    void updateDatabase(db::Query* requirement, const QString& database);
    void codeWalk();
    void insertNewCode(const db::Value& newCode);
    db::Value insertValue(const Source& source);
    void ratePass();
    void dropScratchTables();
    void keepWindowPainted();

    const Program& program_;
    Controls controls_;
    std::unique_ptr<Statements> statements_;
};

} // namespace tariff
