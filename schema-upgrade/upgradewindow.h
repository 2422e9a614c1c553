#pragma once

// The upgrade window: the prompt, the continue button that starts the
// upgrade, and a middle area that follows the run's journal.

#include "schema-upgrade/journal.h"

#include "desktop/repaint.h"
#include "desktop/waitdisplay.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace desktop {
class CloseGuard;
}

namespace upgrade {

class StatusArea;
class Upgrade;

// The object names of the window and its widgets (Form1, Label1, Label2, ...)
// are those of the main application's window description; tests find the
// widgets by them.
class UpgradeWindow : public QWidget, private JournalSink {
    Q_OBJECT
public:
    // Listens to `upgrade`'s journal and starts its run on "продолжи".
    explicit UpgradeWindow(Upgrade& upgrade, QWidget* parent = nullptr);
    ~UpgradeWindow() override;

    // Starts the run when clicked; it takes no keyboard focus, so no key
    // can start an upgrade that cannot be undone.
    QPushButton* continueButton() const { return continueButton_; }
    // Offered once a run has failed.
    QPushButton* closeButton() const { return closeButton_; }
    // Shown while a run goes: stops it, after a confirmation.
    QPushButton* stopButton() const { return stopButton_; }
    // From a second into a statement: what it is doing or waiting for.
    QLabel* waitLine() const { return waitLine_; }
    desktop::WaitDisplay& waitDisplay() const { return *waitDisplay_; }
    StatusArea* statusArea() const { return statusArea_; }
    bool isRunning() const;

    // The upgrade run, its first error reported by the program's default
    // error handler. A completed run closes the window, unless the server
    // warned about its changes: the window then lists the warnings until the
    // user closes it. A failed one leaves it open, with the error, until the
    // user closes it; a refused start waits for another click.
    void startUpgrade();

signals:
    // The run ended: `completed` after the stamp (the window then closes),
    // otherwise at the error that stopped it.
    void runFinished(bool completed);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void record(const JournalEntry& entry) override;
    void showFailure(const QString& text);
    void showServerWarnings();

    Upgrade& upgrade_;
    QFrame* topPanel_ = nullptr;
    QFrame* bottomPanel_ = nullptr;
    QLabel* promptLabel_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QPushButton* continueButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QLabel* waitLine_ = nullptr;
    desktop::WaitDisplay* waitDisplay_ = nullptr;
    // Where the run is, for the wait line: the pass's database, its steps,
    // those done.
    QString passDatabase_;
    int passSteps_ = 0;
    int stepsDone_ = 0;
    StatusArea* statusArea_ = nullptr;
    desktop::CloseGuard* closeGuard_ = nullptr;
    bool failureShown_ = false;
    desktop::RunRepaint repaint_;
};

} // namespace upgrade
