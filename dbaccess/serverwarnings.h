#pragma once

// What the server says about a change it made on its own: a value cut to a
// column's length, rounded to its scale, clamped to its range, a NULL
// replaced. A server without strict mode stores such values and only warns.

#include "dbaccess/executor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {

struct ServerWarning {
    QString holder; // the statement holder whose statement the server warned about
    QString level;  // "Warning", "Note" or "Error", as the server says it
    unsigned code = 0;
    QString message; // the server's text, e.g. "Data truncated for column 'cena' at row 4"

    // False for the few warnings that say nothing about stored values (a
    // deprecated spelling); every other one may stand for a changed value.
    bool mayHaveChangedData() const;
    // "Warning 1265: Data truncated for column 'cena' at row 4 (in AlterVgradeni)"
    QString text() const;
};

// The warnings of a run as lines, each naming where it arose ("baza, step
// 33: Warning 1265: ..."), and whether any may stand for a changed stored
// value: what each program's warning list keeps.
class WarningLines {
public:
    void add(const QString& place, const QList<ServerWarning>& warnings)
    {
        for (const ServerWarning& w : warnings) {
            lines_.append(QStringLiteral("%1: %2").arg(place, w.text()));
            storedValuesChanged_ = storedValuesChanged_ || w.mayHaveChangedData();
        }
    }
    const QStringList& lines() const { return lines_; }
    bool storedValuesChanged() const { return storedValuesChanged_; }

private:
    QStringList lines_;
    bool storedValuesChanged_ = false;
};

// Sends every change through another executor; after each one it asks the
// client library how many warnings the statement left (no statement is sent
// for that), and only when there are some it reads them (SHOW WARNINGS on the
// same session) and hands them to `report`. An executor that sends nothing
// (a plan) leaves nothing to read.
class WarningReadingExecutor : public Executor {
public:
    using Report = std::function<void(const QList<ServerWarning>&)>;
    WarningReadingExecutor(Executor& sender, Report report);

    quint64 execute(Command& command) override;
    bool sendsChanges() const override { return sender_.sendsChanges(); }

private:
    Executor& sender_;
    Report report_;
};

} // namespace db
