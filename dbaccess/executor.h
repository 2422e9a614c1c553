#pragma once

#include "dbaccess/statement.h"

namespace db {

// The one door through which an engine sends the statements that change a
// database. Reads go to the holders directly; every change comes here, so a
// mode that must change nothing (a plan, a dry run) is the same engine with
// another executor that reports instead of sending.
class Executor {
public:
    virtual ~Executor() = default;

    // Sends the command; returns the number of rows it found.
    virtual quint64 execute(Command& command) { return command.execute(); }

    // False for an executor that writes the changes down instead of
    // sending them (a plan): what they would make is then not there to read.
    virtual bool sendsChanges() const { return true; }

    // Sends everything as it comes.
    static Executor& direct()
    {
        static Executor executor;
        return executor;
    }
};

} // namespace db
