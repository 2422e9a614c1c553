/*
 * Runs message boxes modally and then gives the keyboard back to their window.
 */
#include "desktop/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace desktop {

int execMessageBox(QMessageBox& box)
{
    // A QPointer turns null if the window is destroyed while the box's own event loop runs.
    const QPointer<QWidget> window = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    const int answer = box.exec();
    if (window && window->isVisible() && !window->isActiveWindow())
        window->activateWindow();
    return answer;
}

void showErrorBox(const QString& programName, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, programName, text, QMessageBox::Ok, QApplication::activeWindow());
    execMessageBox(box);
}

} // namespace desktop
