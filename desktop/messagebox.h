#pragma once

class QMessageBox;
class QString;

namespace desktop {

// Shows `box` modally and returns the button chosen. Afterwards the window
// the box belongs to asks for the keyboard again: without a window manager
// nobody hands it back, and the next keys would be lost.
int execMessageBox(QMessageBox& box);

// The default error handler's box: an error icon, titled with the
// program's name, over the active window.
void showErrorBox(const QString& programName, const QString& text);

} // namespace desktop
