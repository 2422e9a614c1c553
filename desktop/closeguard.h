#pragma once

#include <QObject>

class QPushButton;
class QWidget;

namespace desktop {

// How a run's window may be closed. While the run goes, the window refuses
// every request to close: it repaints between statements, so a close from
// the desktop (or Alt+F4) can arrive in the middle of the run; the run goes
// on to its end regardless, and its window must stay to show how it ended.
// After a failed run the window stays until the user closes it, with its
// close button or Esc.
class CloseGuard : public QObject {
    Q_OBJECT
public:
    explicit CloseGuard(QWidget& window);

    void setRunning(bool running) { running_ = running; }
    bool running() const { return running_; }

    // The run failed: shows `closeButton` with the keyboard focus, and lets
    // Esc close the window from then on.
    void offerClose(QPushButton& closeButton);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    bool running_ = false;
    bool escapeCloses_ = false;
};

} // namespace desktop
