#pragma once

#include "dbaccess/runwatch.h"

#include <QObject>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace desktop {

// A window while one of its statements waits for the server (the window's
// db::RunWatch waits in an event loop): the window repaints, user input
// reaches only the stop button and the dialogs it opens (nothing typed
// meanwhile is replayed into the window later), the window cannot be
// closed, and from a second on the status line says what the statement is
// doing or waiting for. The stop button, shown while a run goes, asks for
// confirmation and stops the run.
class WaitDisplay : public QObject {
    Q_OBJECT
public:
    // `statusLine` and `stopButton` may be null, for a window without them;
    // `stage` says where the run is ("baza, step 15 of 48"), for the status line.
    WaitDisplay(QWidget& window, QLabel* statusLine, QPushButton* stopButton, std::function<QString()> stage = {});

    db::RunWatch& watch() { return watch_; }
    // A run begins or ends: the stop button shows while it goes.
    void setRunning(bool running);

    // Asked before a stop; replaceable for tests.
    std::function<bool(QWidget* window)> confirmStop;

    // "baza, step 15 of 48: AlterSbroj waits 12 s for a table another session holds: connection 57, ..."
    static QString statusText(const QString& stage, const db::WaitReport& report);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopClicked();
    bool takesInput(QObject* receiver) const;

    QWidget& window_;
    QLabel* statusLine_;
    QPushButton* stopButton_;
    std::function<QString()> stage_;
    db::RunWatch watch_;
};

// "--unattended": SIGINT and SIGTERM (Ctrl+C in a script, a service stop)
// stop the run the way the stop button does, and the program then ends
// with 128 + the signal's number (130, 143).
class StopSignals : public QObject {
    Q_OBJECT
public:
    // `running` tells whether a run goes: a signal outside one ends the
    // program's event loop at once.
    StopSignals(db::RunWatch& watch, std::function<bool()> running);
    ~StopSignals() override;
    // The exit code for a run stopped by a signal; 0 when none came.
    int exitCode() const;

private:
    db::RunWatch& watch_;
    std::function<bool()> running_;
};

} // namespace desktop
