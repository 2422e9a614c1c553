/*
 * Runs handler work under the error reporter's guard, and reactivates a visible window that is not
 * active.
 */
#include "persons-editor/handler.h"

#include "dbaccess/errorreporter.h"

#include <QWidget>

namespace persons {

void reclaimActivation(QWidget* window)
{
    if (window && window->isVisible() && !window->isActiveWindow())
        window->activateWindow();
}

bool runHandler(const std::function<void()>& work)
{
    return db::ErrorReporter::instance().guard(work);
}

} // namespace persons
