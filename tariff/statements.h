#pragma once

#include "tariff/program.h"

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

    db::Query secondDatabaseProbe; // "qBaza1": the schema baza1
    db::Query markerProbeMain;     // "s1": the marker column in baza
    db::Query markerProbeSecond;   // "s2": the marker column in baza1
    db::Query scratchProbeMain;    // "scratch1": the correspondence table in baza
    db::Query scratchProbeSecond;  // "scratch2": the same in baza1
    db::Command createPairs;       // "CreateTarifi"
    db::Command fillPairs;         // "InsertTarifi"
    db::Query pairs;               // "q1": the correspondence rows in old-code order
    db::Command addMarker;         // "c1"
    db::Query newCodeRows;         // "q2": the rows of tarifi with a code
    db::Query oldCodeRows;         // "q3": the same, for the old code
    db::Command markNewCode;       // "c3"
    db::Command insertNewCode;     // "c"
    db::Command supersedeOldCode;  // "c4"
    db::Query walked;              // "walked": the rows of tarifi with the marker set
    db::Command dropPairs;         // "drop"

    // An index on tarifa for the walks' lookups, where tarifi has none.
    db::Query codeIndexMain;   // "i1": indexes led by tarifa in baza
    db::Query codeIndexSecond; // "i2": the same in baza1
    db::Command addCodeIndex;  // "ci": adds the pass's own index
    db::Command dropCodeIndex; // "di": drops it

    // Probes of the column that must exist before a pass changes anything.
    struct RequiredColumnProbes {
        RequiredColumnProbes(db::Connection& connection, const RequiredColumn& required);
        db::Query main;   // "r1": in baza
        db::Query second; // "r2": in baza1
    };
    std::unique_ptr<RequiredColumnProbes> requiredColumn;

    // The rate-change table and its walk.
    struct RateStatements {
        RateStatements(db::Connection& connection, const RateChanges& texts);
        db::Command createRates;      // "CreateTarifi2"
        db::Command fillRates;        // "InsertTarifi2"
        db::Query rates;              // "q4": the rate changes in code order
        db::Command setRate;          // "c5"
        db::Command dropRates;        // "drop1"
        db::Query scratchProbeMain;   // "scratchRates1": the rate-change table in baza
        db::Query scratchProbeSecond; // "scratchRates2": the same in baza1
    };
    std::unique_ptr<RateStatements> rates;
};

} // namespace tariff
