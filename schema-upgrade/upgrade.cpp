#include "schema-upgrade/upgrade.h"

#include "schema-upgrade/backupstep.h"

#include "dbaccess/maintenancelock.h"

#include <optional>

namespace upgrade {

// The staged executable of the main application takes the place of the old
// one only in a run that holds the maintenance lock and has found what it
// needs: a start that is refused leaves the application folder as it was.
class Upgrade::ExecutableSwap : public JournalSink {
public:
    explicit ExecutableSwap(Upgrade& upgrade) : upgrade_(upgrade) { }
    void record(const JournalEntry& entry) override
    {
        if (!std::holds_alternative<entry::ReadyToChange>(entry))
            return;
        upgrade_.swap_ = swapExecutable(upgrade_.applicationFolder_);
        if (upgrade_.swap_.failed())
            upgrade_.journal_.record(entry::ExecutableNotReplaced{upgrade_.swap_.problem});
    }

private:
    Upgrade& upgrade_;
};

Upgrade::Upgrade(QString applicationFolder, QString version)
    : applicationFolder_(std::move(applicationFolder)),
      version_(std::move(version)),
      components_(std::make_unique<UpgradeComponents>()),
      executableSwap_(std::make_unique<ExecutableSwap>(*this))
{
    // The swap hears the run before every other sink: it is the first thing
    // done once the run is ready to change.
    journal_.add(*executableSwap_);
    journal_.add(warnings_);
}

Upgrade::~Upgrade() = default;

void Upgrade::run()
{
    // One maintenance run at a time on the server: the lock is taken before
    // anything else and released after the stamp.
    std::optional<db::MaintenanceLock> lock;
    try {
        lock.emplace(components_->connection1);
    } catch (const db::MaintenanceLock::Refused&) {
        state_ = State::Refused;
        throw;
    } catch (const db::Error& error) {
        state_ = State::Failed;
        journal_.record(entry::Failed{error});
        throw;
    }
    state_ = State::Failed; // until it completes
    journal_.record(entry::RunStarted{});

    UpgradeRun run(components_->resources(), version_, journal_);
    std::optional<UpgradeBackup> backup;
    if (backup_) {
        backup.emplace(*backup_, version_, journal_);
        run.setBeforeFirstChange([&backup] { (*backup)(); });
    }
    run.run();
    lock->release();
    state_ = State::Completed;
}

int Upgrade::exitCode() const
{
    switch (state_) {
    case State::NotStarted:
        return 0;
    case State::Refused:
    case State::Failed:
        return 1;
    case State::Completed:
        break;
    }
    if (swap_.failed())
        return kExecutableNotReplaced;
    return warnings_.storedValuesChanged() ? kStoredValuesChanged : 0;
}

} // namespace upgrade
