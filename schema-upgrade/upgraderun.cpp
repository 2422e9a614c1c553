#include "schema-upgrade/upgraderun.h"

#include "dbaccess/preflight.h"
#include "dbaccess/probes.h"
#include "dbaccess/querysql.h"
#include "dbaccess/settings.h"

#include <array>
#include <optional>

namespace upgrade {

UpgradeComponents::UpgradeComponents(const QStringList& names)
    : connection1(names.at(0), db::Settings::connection(db::kMainDatabase.name)),
      connection2(names.at(1), db::Settings::connection(QStringLiteral("test"))),
      holders(connection1),
      ver(connection2, QStringLiteral("ver"), QStringLiteral("select ver from ver")),
      baza1Set(connection1, QStringLiteral("Baza1Set"), db::schemaProbe(db::kSecondDatabase.name)),
      verTable(connection1, QStringLiteral("qryVerTable"),
               db::columnProbe(QStringLiteral("test"), QStringLiteral("ver"), QStringLiteral("ver")))
{
    holders.declareStepList();
    connection1.connect();
}

UpgradeRun::UpgradeRun(UpgradeResources resources, QString versionText, const Journal& journal, db::Executor& executor)
    : resources_(resources), versionText_(std::move(versionText)), journal_(journal), executor_(executor)
{
}

void UpgradeRun::run()
{
    try {
        runPasses();
    } catch (const db::Error& error) {
        journal_.record(entry::Failed{error});
        throw;
    }
    journal_.record(entry::Finished{});
}

namespace {

// "yy.mm.dd" as three numbers; nullopt for any other text.
std::optional<std::array<int, 3>> versionNumbers(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    std::array<int, 3> numbers{};
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        bool ok = !part.isEmpty() && part.size() <= 4;
        for (QChar c : part)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!ok)
            return std::nullopt;
        numbers[static_cast<std::size_t>(i)] = part.toInt();
    }
    return numbers;
}

} // namespace

VersionStanding versionStanding(const db::Value& now, const QString& target)
{
    if (now.isNull())
        return VersionStanding::NoRow;
    const auto found = versionNumbers(now.toText());
    const auto wanted = versionNumbers(target);
    if (!found || !wanted || *found < *wanted)
        return VersionStanding::Behind;
    return *found == *wanted ? VersionStanding::AtTarget : VersionStanding::Ahead;
}

namespace {

// What the step list needs of the server and the account: the steps name
// tables in other letter cases than they were made in (TRUNCATE Norma, the
// views' SBroj and ProformaU), alter, create, empty and fill tables and
// make views; the stamp writes test.ver.
const db::ServerNeeds& serverNeeds()
{
    static const db::ServerNeeds needs = [] {
        const QStringList companyRights{QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                                        QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                        QStringLiteral("CREATE"), QStringLiteral("DROP"),
                                        QStringLiteral("ALTER"),  QStringLiteral("CREATE VIEW")};
        db::ServerNeeds n;
        n.tableNamesWithoutCase = true;
        for (const db::CompanyDatabase* d : {&db::kMainDatabase, &db::kSecondDatabase})
            n.privileges.append({d->name, companyRights});
        n.privileges.append(
            {QStringLiteral("test"), {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE")}});
        return n;
    }();
    return needs;
}

} // namespace

void UpgradeRun::runPasses()
{
    db::checkBeforeFirstChange(resources_.connection, serverNeeds());
    checkVersionTable();
    if (beforeFirstChange_)
        beforeFirstChange_();
    journal_.record(entry::ReadyToChange{});

    PassRunner runner(resources_.steps, journal_, executor_);
    const Pass& main = mainPass();
    journal_.record(entry::PassStarted{&main, static_cast<int>(main.order.size())});
    runner.run(main, main.order.mid(0, 1));
    // Connects MyConnection2 to test; the row stays open until the stamp.
    db::Query& version = resources_.version;
    version.open();
    const VersionStanding standing =
        versionStanding(version.rowCount() > 0 ? version.field(QStringLiteral("ver")) : db::Value(), versionText_);
    runner.setVersionStamped(standing == VersionStanding::AtTarget || standing == VersionStanding::Ahead);
    runner.run(main, main.order.mid(1));

    resources_.secondDatabase.reopen();
    if (resources_.secondDatabase.rowCount() > 0) {
        const Pass& second = secondPass();
        resources_.connection.switchDatabase(second.database.name);
        journal_.record(entry::PassStarted{&second, static_cast<int>(second.order.size())});
        runner.run(second, second.order);
    }
    stamp();
}

// The stamp is the run's last change, so without the version table a run
// would stop there with its changes made and nothing to say so: a missing
// table is found before the first change.
void UpgradeRun::checkVersionTable()
{
    db::Query& probe = resources_.versionTable;
    probe.reopen();
    if (probe.rowCount() > 0)
        return;
    throw db::Error(QStringLiteral("The version table test.ver (with its column ver) is missing; the upgrade "
                                   "changes nothing without it"))
        .withStatementHolder(probe.name())
        .withStatement(probe.text());
}

void UpgradeRun::stamp()
{
    db::Query& version = resources_.version;
    const db::Value now = version.rowCount() > 0 ? version.field(QStringLiteral("ver")) : db::Value();
    if (versionStanding(now, versionText_) == VersionStanding::Ahead) {
        journal_.record(entry::NewerVersionKept{now, versionText_});
        return;
    }
    journal_.record(entry::StampDue{now, versionText_});
    // The row read is changed where it is found as read; with no row, one
    // is added. Its column and table are the ones the read returned.
    const QList<db::Column>& columns = version.columns();
    const QString table = columns.isEmpty() ? QString() : columns.first().table;
    const QList<db::Value> stamped{db::Value::text(versionText_)};
    db::Connection& connection = version.connection();
    const db::TextQuoter quote = [&connection](const QString& text) { return connection.quote(text); };
    const QString text = version.rowCount() > 0 ? db::updateStatement(table, columns, {now}, stamped, quote)
                                                : db::insertStatement(table, columns, stamped, quote);
    if (text.isEmpty())
        return; // the row holds the version already
    db::Command write(connection, version.name(), text);
    db::WarningReadingExecutor stamper(executor_, [this](const QList<db::ServerWarning>& w) {
        journal_.record(entry::ServerWarnings{kVersionStamp, w});
    });
    if (stamper.execute(write) == 0 && executor_.sendsChanges())
        throw db::Error(QStringLiteral("The version row of test.ver changed while the upgrade ran (it read %1); "
                                       "start the upgrade again to stamp it")
                            .arg(now.isNull() ? QStringLiteral("no row") : now.toText()))
            .withStatement(write.renderedText())
            .withStatementHolder(write.name());
}

} // namespace upgrade
