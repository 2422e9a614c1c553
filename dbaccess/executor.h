#pragma once

#include "dbaccess/query.h"
#include "dbaccess/statement.h"

#include <QList>
#include <functional>
#include <utility>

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

    // One new row for `table`, a table the same step has just created and
    // that `query` reads: opens the query, then sets the fields that
    // `fields` gives (asked for once the query is open, so a field that
    // cannot be read fails at the same statement as always) on a new row and
    // sends it.
    using Fields = QList<std::pair<QString, Value>>;
    virtual void insertRow(Query& query, const QString& table, const std::function<Fields()>& fields)
    {
        Q_UNUSED(table)
        query.open();
        query.appendRow();
        for (const auto& [name, value] : fields())
            query.setField(name, value);
        query.applyUpdates();
    }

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
