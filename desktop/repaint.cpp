#include "desktop/repaint.h"

#include <QCoreApplication>

namespace desktop {
namespace {

// A frame at 60 Hz.
constexpr qint64 kFrameMs = 16;

} // namespace

// Limits repaints during a run to one per frame and refreshes the progress widgets just before
// each.
RunRepaint::RunRepaint(std::function<void()> showProgress) : showProgress_(std::move(showProgress))
{
}

void RunRepaint::betweenStatements()
{
    // An invalid timer means no repaint has happened yet, so the first call repaints at once.
    if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= kFrameMs)
        now();
}

void RunRepaint::now()
{
    if (showProgress_)
        showProgress_();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The timer starts after processEvents, so each frame is counted from the end of the last
    // repaint.
    sinceRepaint_.start();
}

} // namespace desktop
