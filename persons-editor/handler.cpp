#include "persons-editor/handler.h"

#include "dbaccess/errorreporter.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace persons {

void reclaimActivation(QWidget* window)
{
    if (window && window->isVisible() && !window->isActiveWindow())
        window->activateWindow();
}

bool runHandler(QWidget* widget, const std::function<void()>& work)
{
    const QPointer<QWidget> window = widget ? widget->window() : QApplication::activeWindow();
    if (db::ErrorReporter::instance().guard(work))
        return true;
    reclaimActivation(window);
    return false;
}

} // namespace persons
