#pragma once

// The upgrade run: both passes of the step list and the version stamp.

#include "schema-upgrade/holders.h"
#include "schema-upgrade/pass.h"

#include "dbaccess/connection.h"
#include "dbaccess/executor.h"
#include "dbaccess/query.h"

#include <functional>

namespace upgrade {

// The connection and the statement holders a run works with, made by its
// window at start.
struct UpgradeResources {
    db::Connection& connection; // MyConnection1: baza, then baza1
    Holders& steps;             // the holders of the step list, on `connection`
    db::Query& version;         // ver, on MyConnection2 to test
    db::Query& secondDatabase;  // Baza1Set: the schema probe for baza1
    db::Query& versionTable;    // qryVerTable: the column probe for test.ver.ver, on `connection`
};

// The version an upgrade stamps into test.ver.
inline constexpr const char* kTargetVersion = "22.02.13";

// Where the version row stands against the upgrade's version. Versions
// compare as numbers, yy.mm.dd; a text that is no such version is behind.
enum class VersionStanding {
    NoRow,    // test.ver has no row, or its ver is NULL
    Behind,   // an older version (or none that can be read)
    AtTarget, // the upgrade's version
    Ahead,    // a newer version: the stamp leaves it alone
};
VersionStanding versionStanding(const db::Value& now, const QString& target);

// The connections and statement holders of an upgrade, made as the window
// makes them at load: MyConnection1 to baza, connected here (a failure
// leaves the constructor as a db::Error); MyConnection2 to test, connected
// at its first statement; the step list's holders, ver and Baza1Set.
struct UpgradeComponents {
    // `names`: the two sessions' names; another pair for a look-ahead that
    // runs beside the run's own sessions.
    explicit UpgradeComponents(const QStringList& names = {QStringLiteral("MyConnection1"),
                                                           QStringLiteral("MyConnection2")});
    UpgradeResources resources() { return {connection1, holders, ver, baza1Set, verTable}; }

    db::Connection connection1;
    db::Connection connection2;
    Holders holders;
    db::Query ver;
    db::Query baza1Set;
    db::Query verTable;
};

class UpgradeRun {
public:
    UpgradeRun(UpgradeResources resources, QString versionText, const Journal& journal,
               db::Executor& executor = db::Executor::direct());

    // The version table checked (a run without it changes nothing), step
    // 1 of baza, the version row opened, steps 2 to 48 of baza, the
    // second pass where baza1 exists, then the stamp of `versionText` into
    // the first row of ver (a new row when it is empty), recorded in the
    // journal with the version the row holds before; a row holding a newer
    // version is left alone. The first error ends the run: it is recorded
    // in the journal and propagates.
    void run();

    // Called once the version table is found, before the first change (and
    // before the staged executable is put in place); what it throws ends
    // the run with nothing changed.
    void setBeforeFirstChange(std::function<void()> step) { beforeFirstChange_ = std::move(step); }

private:
    void runPasses();
    void checkVersionTable();
    void stamp();

    UpgradeResources resources_;
    QString versionText_;
    const Journal& journal_;
    db::Executor& executor_;
    std::function<void()> beforeFirstChange_;
};

} // namespace upgrade
