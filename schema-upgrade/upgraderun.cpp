#include "schema-upgrade/upgraderun.h"

#include "dbaccess/probes.h"
#include "dbaccess/settings.h"

namespace upgrade {

UpgradeComponents::UpgradeComponents()
    : connection1(QStringLiteral("MyConnection1"), db::Settings::connection(QStringLiteral("baza"))),
      connection2(QStringLiteral("MyConnection2"), db::Settings::connection(QStringLiteral("test"))),
      holders(connection1),
      ver(connection2, QStringLiteral("ver"), QStringLiteral("select ver from ver")),
      baza1Set(connection1, QStringLiteral("Baza1Set"), db::schemaProbe(QStringLiteral("baza1")))
{
    holders.declareStepList();
    connection1.connect();
}

UpgradeRun::UpgradeRun(UpgradeResources resources, QString versionText, PassObserver& observer, db::Executor& executor)
    : resources_(resources), versionText_(std::move(versionText)), observer_(observer), executor_(executor)
{
}

void UpgradeRun::run()
{
    try {
        runPasses();
    } catch (const db::Error& error) {
        observer_.failed(error);
        throw;
    }
    observer_.finished();
}

void UpgradeRun::runPasses()
{
    PassRunner runner(resources_.steps, observer_, executor_);
    const Pass& main = mainPass();
    observer_.passStarted(main, static_cast<int>(main.order.size()));
    runner.run(main, main.order.mid(0, 1));
    // Connects MyConnection2 to test; the row stays open until the stamp.
    resources_.version.open();
    runner.run(main, main.order.mid(1));

    resources_.secondDatabase.reopen();
    if (resources_.secondDatabase.rowCount() > 0) {
        resources_.connection.switchDatabase(QStringLiteral("baza1"));
        const Pass& second = secondPass();
        observer_.passStarted(second, static_cast<int>(second.order.size()));
        runner.run(second, second.order);
    }

    db::Query& version = resources_.version;
    observer_.stampDue(version.rowCount() > 0 ? version.field(QStringLiteral("ver")) : db::Value(), versionText_);
    resources_.version.editRow();
    resources_.version.setField(QStringLiteral("ver"), db::Value::text(versionText_));
    executor_.applyUpdates(resources_.version);
}

} // namespace upgrade
