#pragma once

#include "tariff/journal.h"
#include "tariff/program.h"
#include "tariff/run.h"

#include "desktop/repaint.h"
#include "desktop/waitdisplay.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace desktop {
class CloseGuard;
}

namespace tariff {

// The borderless window of a tariff program. It starts the run by itself
// the first time it becomes active, shows the number of company databases
// and the progress of the code walk, and closes when the run is complete.
// After a failure it stays open, as the run left it, until the user closes
// it with Esc or the close button that then appears. The window observes
// its run's journal: the label shows the number of databases found, the bar
// the code walk, and the window repaints between the rows of each walk, at
// most once per frame, and whenever a pass begins or ends. The object names
// (Form1, Label1, Button1 to Button3) are those of the main application's
// window description; tests find the widgets by them.
class Window : public QWidget, private JournalSink {
    Q_OBJECT
public:
    // Listens to `journal`, which `run` records in, and starts `run`.
    Window(const Program& program, Run& run, Journal& journal, QWidget* parent = nullptr);

    // Shows the window centred on the desktop and asks for it to become
    // active, which starts the run.
    void showAndActivate();

    bool started() const { return started_; }
    bool failed() const { return failed_; }
    // A part of the run is going.
    bool running() const;

    // Shown while the run goes: stops it, after a confirmation.
    QPushButton* stopButton() const { return stopButton_; }
    // From a second into a statement: what it is doing or waiting for.
    QLabel* waitLine() const { return waitLine_; }
    desktop::WaitDisplay& waitDisplay() const { return *waitDisplay_; }
    QLabel* backupLabel() const { return backup_; }

signals:
    // The run completed (the window is closing) or stopped at a failure
    // (the window stays open).
    void runEnded(bool completed);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void record(const JournalEntry& entry) override;
    void showBackup(const backup::Report& report);

    void startOnce();
    // Runs a part of the run under the error reporter and the close guard.
    void perform(const std::function<void()>& part);
    void complete();

    QLabel* label_;
    QProgressBar* bar_;
    QLabel* backup_; // the backup being written, or the last one written
    QPushButton* mainButton_;
    QPushButton* closeButton_;
    QPushButton* stopButton_;
    QLabel* waitLine_;
    desktop::WaitDisplay* waitDisplay_;
    QString passDatabase_;
    Run& run_;
    int walked_ = 0; // rows of the current code walk done; the bar shows them at the next repaint
    desktop::RunRepaint repaint_;
    desktop::CloseGuard* closeGuard_ = nullptr; // no close while the run goes; Esc closes after a failure
    bool started_ = false;
    bool failed_ = false;
};

} // namespace tariff
