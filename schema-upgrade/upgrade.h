#pragma once

// One start of schema-upgrade, as the program puts it together: its
// connections and holders, the maintenance lock, the staged executable put
// in place before the first change, both passes and the stamp. The window
// and the unattended account only listen to its journal.

#include "schema-upgrade/exeswap.h"
#include "schema-upgrade/journal.h"
#include "schema-upgrade/upgraderun.h"
#include "schema-upgrade/warninglist.h"

#include "backup/options.h"

#include <memory>
#include <optional>

namespace upgrade {

class Upgrade {
public:
    // Creates the connections and holders; MyConnection1 connects to baza
    // here, and a failure leaves the constructor as a db::Error.
    // `applicationFolder` holds the executable the run swaps; `version` is
    // what the run stamps into test.ver.
    Upgrade(QString applicationFolder, QString version = QString::fromLatin1(kTargetVersion));
    ~Upgrade();

    Journal& journal() { return journal_; }
    UpgradeComponents& components() { return *components_; }
    const QString& version() const { return version_; }

    // Backs up the databases the run will change once it is ready to change
    // them, before the executable swap; without this call, no backup.
    void setBackup(backup::Options options) { backup_ = std::move(options); }

    // Takes the maintenance lock, then runs: the executable swap once the
    // run is ready to change, the passes, the stamp, the lock released. The
    // first error ends it and propagates; a start refused because another
    // maintenance program holds the lock (db::MaintenanceLock::Refused) has
    // changed nothing, and may be tried again.
    void run();

    enum class State {
        NotStarted,
        Refused,   // the last start found another maintenance program running
        Failed,    // the run stopped at an error
        Completed, // the run went through to the version stamp
    };
    State state() const { return state_; }
    const SwapResult& swap() const { return swap_; }

    // The server's warnings about the run's changes, one line each.
    const WarningList& serverWarnings() const { return warnings_; }

    // What the program reports at its end: 0 the run completed (or none was
    // started); 1 it failed or its last start was refused; 3 the databases
    // were upgraded but the staged executable could not be put in place; 4
    // the run completed, but the server changed stored values while
    // converting them (3 goes first: the main application needs the new
    // executable before it can work on the upgraded databases).
    int exitCode() const;
    static constexpr int kExecutableNotReplaced = 3;
    static constexpr int kStoredValuesChanged = 4;

private:
    class ExecutableSwap;

    QString applicationFolder_;
    QString version_;
    std::unique_ptr<UpgradeComponents> components_;
    std::unique_ptr<ExecutableSwap> executableSwap_; // the journal's first sink
    Journal journal_;
    WarningList warnings_;
    State state_ = State::NotStarted;
    SwapResult swap_;
    std::optional<backup::Options> backup_;
};

} // namespace upgrade
