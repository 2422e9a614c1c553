#pragma once

#include "tariff/program.h"

#include "dbaccess/companydatabases.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "dbaccess/statement.h"

#include <memory>

namespace tariff {

// The statement holders of a run, all on the one connection MyConnection1
// to baza. Each keeps the holder name the main application knows (in
// quotes below), which messages about it show. Tables are named without a
// schema, so they follow the connection's current database; the probes
// name theirs.
class Statements {
public:
    explicit Statements(const Program& program);

    db::Connection connection;

    // The probes of one company database. They name its schema, so they
    // read it whatever the connection's current database is.
    struct DatabaseProbes {
        DatabaseProbes(db::Connection& connection, const db::CompanyDatabase& database, const Program& program);
        const db::CompanyDatabase& database;
        db::Query marker;    // "s1", "s2": the marker column
        db::Query scratch;   // "scratch1", "scratch2": the correspondence table
        db::Query codeIndex; // "i1", "i2": indexes led by tarifa
        // "r1", "r2": the column a pass needs before it changes anything
        std::unique_ptr<db::Query> requiredColumn;
        // "scratchRates1", "scratchRates2": the rate-change table
        std::unique_ptr<db::Query> scratchRates;
    };

    db::Query secondDatabaseProbe; // "qBaza1": the schema baza1
    DatabaseProbes main;
    DatabaseProbes second;
    db::Command createPairs;      // "CreateTarifi"
    db::Command fillPairs;        // "InsertTarifi"
    db::Query pairs;              // "q1": the correspondence rows in old-code order
    db::Command addMarker;        // "c1"
    db::Query newCodeRows;        // "q2": the rows of tarifi with a code
    db::Query oldCodeRows;        // "q3": the same, for the old code
    db::Command markNewCode;      // "c3"
    db::Command insertNewCode;    // "c"
    db::Command supersedeOldCode; // "c4"
    db::Query walked;             // "walked": the rows of tarifi with the marker set
    db::Command dropPairs;        // "drop"

    // An index on tarifa for the walks' lookups, where tarifi has none.
    db::Command addCodeIndex;  // "ci": adds the pass's own index
    db::Command dropCodeIndex; // "di": drops it

    // The rate-change table and its walk.
    struct RateStatements {
        RateStatements(db::Connection& connection, const RateChanges& texts);
        db::Command createRates; // "CreateTarifi2"
        db::Command fillRates;   // "InsertTarifi2"
        db::Query rates;         // "q4": the rate changes in code order
        db::Command setRate;     // "c5"
        db::Command dropRates;   // "drop1"
    };
    std::unique_ptr<RateStatements> rates;
};

} // namespace tariff
