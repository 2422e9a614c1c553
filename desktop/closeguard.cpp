#include "desktop/closeguard.h"

#include <QEvent>
#include <QWidget>

namespace desktop {

CloseGuard::CloseGuard(QWidget& window)
    : QObject(&window)
{
    window.installEventFilter(this);
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (running_ && event->type() == QEvent::Close) {
        // Ignored, not just filtered out: an accepted close event closes the window.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace desktop
