#include "desktop/closeguard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace desktop {

CloseGuard::CloseGuard(QWidget& window) : QObject(&window), window_(window)
{
    window.installEventFilter(this);
}

void CloseGuard::offerClose(QPushButton& closeButton)
{
    escapeCloses_ = true;
    closeButton.show();
    closeButton.setFocus();
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (running_ && event->type() == QEvent::Close) {
        // Ignored, not just filtered out: an accepted close event closes the window.
        event->ignore();
        return true;
    }
    // Also an Esc that a child of the window (the close button) passed on.
    if (escapeCloses_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        window_.close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace desktop
