#pragma once

#include "dbaccess/query.h"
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
    // Sends the cached changes of the query.
    virtual void applyUpdates(Query& query) { query.applyUpdates(); }

    // Sends everything as it comes.
    static Executor& direct()
    {
        static Executor executor;
        return executor;
    }
};

} // namespace db
