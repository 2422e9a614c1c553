#include "tariff/statements.h"

#include "dbaccess/settings.h"

namespace tariff {
namespace {

const QString kRowsOfCode = QStringLiteral("select * from tarifi where tarifa=:tar");

} // namespace

Statements::Statements(const Program& p)
    : connection(QStringLiteral("MyConnection1"), db::Settings::connection(QStringLiteral("baza")))
    , qBaza1(connection, QStringLiteral("qBaza1"),
             QStringLiteral("SELECT * FROM information_schema.schemata WHERE schema_name='baza1'"))
    , s1(connection, QStringLiteral("s1"), p.markerProbeMain)
    , s2(connection, QStringLiteral("s2"), p.markerProbeSecond)
    , CreateTarifi(connection, QStringLiteral("CreateTarifi"), p.pairs.create)
    , InsertTarifi(connection, QStringLiteral("InsertTarifi"), p.pairs.insert)
    , q1(connection, QStringLiteral("q1"), p.pairs.select)
    , c1(connection, QStringLiteral("c1"), p.addMarker)
    , q2(connection, QStringLiteral("q2"), kRowsOfCode)
    , q3(connection, QStringLiteral("q3"), kRowsOfCode)
    , c3(connection, QStringLiteral("c3"), p.mark)
    , c(connection, QStringLiteral("c"), p.insert)
    , c4(connection, QStringLiteral("c4"), p.supersede)
    , drop(connection, QStringLiteral("drop"), p.pairs.drop)
{
    if (p.requirement)
        requirement = std::make_unique<Requirement>(connection, *p.requirement);
    if (p.rateChanges)
        rates = std::make_unique<Rates>(connection, *p.rateChanges);
}

Statements::Requirement::Requirement(db::Connection& connection, const tariff::Requirement& texts)
    : r1(connection, QStringLiteral("r1"), texts.probeMain)
    , r2(connection, QStringLiteral("r2"), texts.probeSecond)
{
}

Statements::Rates::Rates(db::Connection& connection, const RateChanges& texts)
    : CreateTarifi2(connection, QStringLiteral("CreateTarifi2"), texts.table.create)
    , InsertTarifi2(connection, QStringLiteral("InsertTarifi2"), texts.table.insert)
    , q4(connection, QStringLiteral("q4"), texts.table.select)
    , c5(connection, QStringLiteral("c5"), texts.update)
    , drop1(connection, QStringLiteral("drop1"), texts.table.drop)
{
}

} // namespace tariff
