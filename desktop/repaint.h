#pragma once

#include <QElapsedTimer>
#include <functional>

namespace desktop {

// Lets the windows repaint between two statements of a long run, at most
// once per frame of the screen: a person sees no more than that, and a
// repaint can take as long as several statements. User input waits until
// the run is over, so nothing the user does can interleave with the run's
// statements.
//
// The widgets that show the run's progress are brought up to date only
// just before a repaint, by `showProgress`: a progress bar set on every
// step would repaint itself at once, frame or not.
class RunRepaint {
public:
    explicit RunRepaint(std::function<void()> showProgress = {});

    // Between two statements: repaints if a frame's time has passed since
    // the last repaint.
    void betweenStatements();
    // Repaints now: a stage of the run begins or ends.
    void now();

private:
    std::function<void()> showProgress_;
    QElapsedTimer sinceRepaint_;
};

} // namespace desktop
