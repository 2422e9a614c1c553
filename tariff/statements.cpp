/*
 * Builds every named statement holder a run uses from the program's texts, all on one connection
 * opened with the main database's settings. The probes for each company database take holder names
 * that end in the database's number, so the two sets stay apart. Holders for the required column
 * and the rate tables are made only when the program asks for them.
 */
#include "tariff/statements.h"

#include "tariff/journal.h"

#include "dbaccess/probes.h"
#include "dbaccess/settings.h"

namespace tariff {
namespace {

const QString kTarifi = QStringLiteral("tarifi");
const QString kTarifa = QStringLiteral("tarifa");
// The new-code and old-code lookups share this text, with its one parameter bound at position 0.
// Keeping them as two holders leaves the old code's rows readable by the insert after the new-code
// lookup has run.
const QString kRowsOfCode = QStringLiteral("select * from tarifi where tarifa=:tar");

} // namespace

// Members are initialised in declaration order, which this list follows. connection comes first
// because every holder takes it by reference.
Statements::Statements(const Program& p)
    : connection(QStringLiteral("MyConnection1"), db::Settings::connection(db::kMainDatabase.name)),
      secondDatabaseProbe(connection, QStringLiteral("qBaza1"), db::schemaProbe(db::kSecondDatabase.name)),
      main(connection, db::kMainDatabase, p),
      second(connection, db::kSecondDatabase, p),
      createPairs(connection, QStringLiteral("CreateTarifi"), p.pairs.create),
      fillPairs(connection, QStringLiteral("InsertTarifi"), p.pairs.insert),
      pairs(connection, QStringLiteral("q1"), p.pairs.select),
      addMarker(connection, QStringLiteral("c1"), p.addMarker),
      newCodeRows(connection, QStringLiteral("q2"), kRowsOfCode),
      oldCodeRows(connection, QStringLiteral("q3"), kRowsOfCode),
      markNewCode(connection, QStringLiteral("c3"), p.mark),
      insertNewCode(connection, QStringLiteral("c"), p.insert),
      supersedeOldCode(connection, QStringLiteral("c4"), p.supersede),
      walked(connection, QStringLiteral("walked"),
             QStringLiteral("select tarifa, opis from tarifi where %1=1").arg(p.markerColumn)),
      dropPairs(connection, QStringLiteral("drop"), p.pairs.drop),
      addCodeIndex(connection, QStringLiteral("ci"),
                   QStringLiteral("CREATE INDEX `%1` ON `tarifi` (`tarifa`)").arg(kCodeIndex)),
      dropCodeIndex(connection, QStringLiteral("di"), QStringLiteral("DROP INDEX `%1` ON `tarifi`").arg(kCodeIndex))
{
    // Left null for a program without rate changes. Tarifi::dropRates checks for that, while
    // loadRates and setRate use it directly.
    if (p.rateChanges)
        rates = std::make_unique<RateStatements>(connection, *p.rateChanges);
}

// Each holder name is a fixed prefix plus database.number, which keeps the main and second sets
// distinct on the shared connection.
Statements::DatabaseProbes::DatabaseProbes(db::Connection& connection, const db::CompanyDatabase& database,
                                           const Program& p)
    : database(database),
      marker(connection, QStringLiteral("s") + database.number,
             db::columnProbe(database.name, kTarifi, p.markerColumn)),
      scratch(connection, QStringLiteral("scratch") + database.number, db::tableProbe(database.name, p.pairs.name)),
      codeIndex(connection, QStringLiteral("i") + database.number,
                db::leadingIndexProbe(database.name, kTarifi, kTarifa))
{
    // Only a program with a required column gets this probe, and the run consults it only when the
    // marker column is absent.
    if (p.requiredColumn)
        requiredColumn = std::make_unique<db::Query>(connection, QStringLiteral("r") + database.number,
                                                     db::columnProbe(database.name, kTarifi, p.requiredColumn->column));
    // Without rate changes, only the correspondence table's probe can show a cut pass.
    if (p.rateChanges)
        scratchRates = std::make_unique<db::Query>(connection, QStringLiteral("scratchRates") + database.number,
                                                   db::tableProbe(database.name, p.rateChanges->table.name));
}

// Built only for programs with rate changes; all five holders take their texts from the program's
// RateChanges.
Statements::RateStatements::RateStatements(db::Connection& connection, const RateChanges& texts)
    : createRates(connection, QStringLiteral("CreateTarifi2"), texts.table.create),
      fillRates(connection, QStringLiteral("InsertTarifi2"), texts.table.insert),
      rates(connection, QStringLiteral("q4"), texts.table.select),
      setRate(connection, QStringLiteral("c5"), texts.update),
      dropRates(connection, QStringLiteral("drop1"), texts.table.drop)
{
}

} // namespace tariff
