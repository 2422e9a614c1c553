#pragma once

#include "tariff/program.h"
#include "tariff/resume.h"
#include "tariff/statements.h"

#include "dbaccess/connection.h"
#include "dbaccess/executor.h"

#include <QHash>

namespace tariff {

// Rows of built-in data as a walk goes through them, by column name.
struct DataRows {
    QStringList columns;
    QList<QList<db::Value>> rows;

    db::Value field(int row, const QString& column) const;
    int size() const { return static_cast<int>(rows.size()); }
};

// What a pass reads from, and does to, tarifi and its scratch tables. The
// walks of the run (Run) decide; this carries their decisions out: the
// run's statements, one at a time, every change through the executor.
class Tarifi {
public:
    Tarifi(const Program& program, Statements& statements, db::Executor& executor);
    virtual ~Tarifi() = default;

    // The correspondence rows in old-code order: the scratch table dropped
    // (a failed pass may have left it), created, filled and read.
    virtual DataRows loadPairs();
    // The same rows read again, for the supersede walk.
    virtual DataRows readPairsAgain();
    // The rate changes in code order: their scratch table created, filled and read.
    virtual DataRows loadRates();
    virtual void addMarker();
    virtual void addCodeIndex();
    virtual void dropCodeIndex();
    virtual void dropScratchTables();
    // The rate changes' scratch table alone, which a cut pass may have left.
    virtual void dropRates();

    // Whether tarifi holds rows of the code.
    virtual bool hasCode(const db::Value& code);
    // The same for the old code of a correspondence row; its first row is
    // what insert() copies.
    virtual bool hasOldCode(const db::Value& code);

    // Each returns the rows of tarifi the statement found.
    virtual quint64 mark(const db::Value& newCode);
    // The new code's row, copied from the old code's row hasOldCode() found
    // and the correspondence row `pair` of `pairs`.
    virtual void insert(const db::Value& newCode, const DataRows& pairs, int pair);
    virtual quint64 setRate(const db::Value& code, const db::Value& rate);
    virtual quint64 supersede(const db::Value& oldCode);

    // The codes whose rows carry the marker column's 1, read after a cut pass.
    QHash<QString, WalkedCode> readWalked();

protected:
    const Program& program_;
    Statements& s_;

private:
    db::Value insertValue(const Source& source, const DataRows& pairs, int pair);

    db::Executor& executor_;
};

// A plan's tarifi: the same reads of tarifi, but no change is sent and no
// scratch table is made. The scratch rows come from the built-in data in
// the order the scratch table's query gives them, and the changes the walks
// decide on are worked out on the rows read, so that later decisions of the
// same pass see them as the run's reads would.
class PlannedTarifi : public Tarifi {
public:
    PlannedTarifi(const Program& program, Statements& statements);

    DataRows loadPairs() override;
    DataRows readPairsAgain() override;
    DataRows loadRates() override;
    void addMarker() override { }
    void addCodeIndex() override { }
    void dropCodeIndex() override { }
    void dropScratchTables() override { }
    void dropRates() override { }

    bool hasCode(const db::Value& code) override;
    bool hasOldCode(const db::Value& code) override;

    quint64 mark(const db::Value& newCode) override;
    void insert(const db::Value& newCode, const DataRows& pairs, int pair) override;
    quint64 setRate(const db::Value& code, const db::Value& rate) override;
    quint64 supersede(const db::Value& oldCode) override;

private:
    // Per row of a code: whether the column the supersede statement tests
    // (Program::supersedeColumn) still holds the 0 it looks for.
    QList<bool>& rowsOf(const db::Value& code, db::Query& read);

    QHash<QString, QList<bool>> rows_;
};

} // namespace tariff
