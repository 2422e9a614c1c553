#include "desktop/repaint.h"

#include <QCoreApplication>

namespace desktop {

void repaintBetweenStatements()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace desktop
