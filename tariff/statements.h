#pragma once

#include "tariff/program.h"

#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "dbaccess/statement.h"

#include <memory>

namespace tariff {

// The statement holders of a run, all on the one connection MyConnection1
// to baza. Tables are named without a schema, so they follow the
// connection's current database; the probes name theirs.
class Statements {
public:
    explicit Statements(const Program& program);

    db::Connection connection;

    db::Query qBaza1;  // schema probe for baza1
    db::Query s1;      // marker column in baza
    db::Query s2;      // marker column in baza1
    db::Command CreateTarifi;
    db::Command InsertTarifi;
    db::Query q1;      // the correspondence rows in old-code order
    db::Command c1;    // adds the marker column
    db::Query q2;      // rows of a code: the new code
    db::Query q3;      // rows of a code: the old code
    db::Command c3;    // mark
    db::Command c;     // insert
    db::Command c4;    // supersede marking
    db::Command drop;

    // Probes of a column that must exist before a pass changes anything.
    struct Requirement {
        Requirement(db::Connection& connection, const tariff::Requirement& texts);
        db::Query r1;  // in baza
        db::Query r2;  // in baza1
    };
    std::unique_ptr<Requirement> requirement;

    // The rate-change table and its pass.
    struct Rates {
        Rates(db::Connection& connection, const RateChanges& texts);
        db::Command CreateTarifi2;
        db::Command InsertTarifi2;
        db::Query q4;
        db::Command c5;
        db::Command drop1;
    };
    std::unique_ptr<Rates> rates;
};

} // namespace tariff
