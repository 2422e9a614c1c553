#pragma once

#include <QObject>

class QWidget;

namespace desktop {

// While a run goes, its window refuses every request to close. The window
// repaints between statements, so a close from the desktop (or Alt+F4) can
// arrive in the middle of the run; the run goes on to its end regardless,
// and its window must stay to show how it ended.
class CloseGuard : public QObject {
    Q_OBJECT
public:
    explicit CloseGuard(QWidget& window);

    void setRunning(bool running) { running_ = running; }
    bool running() const { return running_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool running_ = false;
};

} // namespace desktop
