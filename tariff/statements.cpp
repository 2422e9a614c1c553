#include "tariff/statements.h"

#include "tariff/observer.h"

#include "dbaccess/probes.h"
#include "dbaccess/settings.h"

namespace tariff {
namespace {

const QString kMain = QStringLiteral("baza");
const QString kSecond = QStringLiteral("baza1");
const QString kTarifi = QStringLiteral("tarifi");
const QString kTarifa = QStringLiteral("tarifa");
const QString kRowsOfCode = QStringLiteral("select * from tarifi where tarifa=:tar");

} // namespace

Statements::Statements(const Program& p)
    : connection(QStringLiteral("MyConnection1"), db::Settings::connection(kMain)),
      secondDatabaseProbe(connection, QStringLiteral("qBaza1"), db::schemaProbe(kSecond)),
      markerProbeMain(connection, QStringLiteral("s1"), db::columnProbe(kMain, kTarifi, p.markerColumn)),
      markerProbeSecond(connection, QStringLiteral("s2"), db::columnProbe(kSecond, kTarifi, p.markerColumn)),
      scratchProbeMain(connection, QStringLiteral("scratch1"), db::tableProbe(kMain, p.pairs.name)),
      scratchProbeSecond(connection, QStringLiteral("scratch2"), db::tableProbe(kSecond, p.pairs.name)),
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
      codeIndexMain(connection, QStringLiteral("i1"), db::leadingIndexProbe(kMain, kTarifi, kTarifa)),
      codeIndexSecond(connection, QStringLiteral("i2"), db::leadingIndexProbe(kSecond, kTarifi, kTarifa)),
      addCodeIndex(connection, QStringLiteral("ci"),
                   QStringLiteral("CREATE INDEX `%1` ON `tarifi` (`tarifa`)").arg(kCodeIndex)),
      dropCodeIndex(connection, QStringLiteral("di"), QStringLiteral("DROP INDEX `%1` ON `tarifi`").arg(kCodeIndex))
{
    if (p.requiredColumn)
        requiredColumn = std::make_unique<RequiredColumnProbes>(connection, *p.requiredColumn);
    if (p.rateChanges)
        rates = std::make_unique<RateStatements>(connection, *p.rateChanges);
}

Statements::RequiredColumnProbes::RequiredColumnProbes(db::Connection& connection, const RequiredColumn& required)
    : main(connection, QStringLiteral("r1"), db::columnProbe(kMain, kTarifi, required.column)),
      second(connection, QStringLiteral("r2"), db::columnProbe(kSecond, kTarifi, required.column))
{
}

Statements::RateStatements::RateStatements(db::Connection& connection, const RateChanges& texts)
    : createRates(connection, QStringLiteral("CreateTarifi2"), texts.table.create),
      fillRates(connection, QStringLiteral("InsertTarifi2"), texts.table.insert),
      rates(connection, QStringLiteral("q4"), texts.table.select),
      setRate(connection, QStringLiteral("c5"), texts.update),
      dropRates(connection, QStringLiteral("drop1"), texts.table.drop),
      scratchProbeMain(connection, QStringLiteral("scratchRates1"), db::tableProbe(kMain, texts.table.name)),
      scratchProbeSecond(connection, QStringLiteral("scratchRates2"), db::tableProbe(kSecond, texts.table.name))
{
}

} // namespace tariff
