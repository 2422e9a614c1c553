#pragma once

// The upgrade window and the upgrade run it starts.

#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "schema-upgrade/exeswap.h"
#include "schema-upgrade/holders.h"
#include "schema-upgrade/pass.h"
#include "schema-upgrade/upgraderun.h"
#include "schema-upgrade/warninglist.h"

#include "desktop/repaint.h"

#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace desktop {
class CloseGuard;
}

namespace upgrade {

class StatusArea;

// The window observes its run: the middle area shows the pass, its steps
// and the error that stopped it.
class UpgradeWindow : public QWidget, private PassObserver {
    Q_OBJECT
public:
    // Creates every component; MyConnection1 connects to baza here, and a
    // failure leaves the constructor as a db::Error.
    explicit UpgradeWindow(QWidget* parent = nullptr);
    ~UpgradeWindow() override;

    // Starts the run when clicked; it takes no keyboard focus, so no key
    // can start an upgrade that cannot be undone.
    QPushButton* continueButton() const { return continueButton_; }
    // Offered once a run has failed.
    QPushButton* closeButton() const { return closeButton_; }
    StatusArea* statusArea() const { return statusArea_; }
    Holders& holders() const { return components_->holders; }
    db::Connection& connection1() const { return components_->connection1; }
    db::Connection& connection2() const { return components_->connection2; }
    bool isRunning() const;
    // The run stopped at an error: the window stays open until the user
    // closes it, and the program ends with a failure.
    bool runFailed() const { return runFailed_; }
    // The run went through to the version stamp.
    bool runCompleted() const { return runCompleted_; }
    // The last click found another maintenance program running on the
    // server; the window waits for another click.
    bool startRefused() const { return startRefused_; }
    // The staged executable was there but could not be put in place.
    bool executableNotReplaced() const { return swap_.failed(); }

    // The server's warnings about the changes of the last run, one line
    // each; the window lists them when the run completes, and stays open.
    const WarningList& serverWarnings() const { return warnings_; }

    // What the program reports when this window has closed: 0 the run
    // completed; 1 it failed or its last start was refused; 3 the databases
    // were upgraded but the staged executable could not be put in place; 4
    // the run completed, but the server changed stored values while
    // converting them (3 goes first: the main application needs the new
    // executable before it can work on the upgraded databases). A window
    // closed before any run gives 0. The executable swap is tried only by a
    // run that holds the maintenance lock, before its first change.
    int exitCode() const;
    static constexpr int kExecutableNotReplaced = 3;
    static constexpr int kStoredValuesChanged = 4;

    // Also reports the run to `observer` (before the window itself, which
    // closes when the run completes).
    void addObserver(PassObserver& observer) { otherObservers_.append(&observer); }

    // The upgrade run, its first error reported by the program's default
    // error handler.
    void startUpgrade();

signals:
    // The run ended: `completed` after the stamp (the window then closes),
    // otherwise at the error that stopped it.
    void runFinished(bool completed);
    // The staged executable could not be put in place (`problem` says why);
    // the upgrade of the databases can go on all the same.
    void executableSwapFailed(const QString& problem);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void runUpgrade();
    void showFailure(const QString& text);
    void showServerWarnings();

    void readyToChange() override;
    void passStarted(const Pass& pass, int steps) override;
    void stepDone(int number, StepOutcome outcome) override;
    void failed(const db::Error& error) override;

    std::unique_ptr<UpgradeComponents> components_;

    QFrame* topPanel_ = nullptr;
    QFrame* bottomPanel_ = nullptr;
    QLabel* promptLabel_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QPushButton* continueButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    StatusArea* statusArea_ = nullptr;
    desktop::CloseGuard* closeGuard_ = nullptr;
    SwapResult swap_;
    bool runFailed_ = false;
    bool runCompleted_ = false;
    bool startRefused_ = false;
    QList<PassObserver*> otherObservers_;
    WarningList warnings_;
    desktop::RunRepaint repaint_;
};

} // namespace upgrade
