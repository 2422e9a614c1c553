#pragma once

#include <functional>

class QWidget;

namespace persons {

// Runs the work of an event handler through the program's default error
// handler; false when it failed (and was reported).
bool runHandler(const std::function<void()>& work);

// After a message box the window asks for the keyboard again: without a
// window manager nobody gives it back, and the next keys would be lost.
void reclaimActivation(QWidget* window);

} // namespace persons
