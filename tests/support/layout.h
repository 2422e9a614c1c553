#pragma once

// What the eye would catch in a window's layout, checked the same way in
// every window: the widgets the program names lie wholly within their parent,
// no two of them overlap, and the text of each named label and button fits.

#include <QStringList>

class QWidget;

namespace testing {

// One line per fault, naming the widget; empty when the layout is sound.
// Compare its lines joined with QString(), so a failure shows them.
// Widgets hidden at the time of the call are passed over.
QStringList layoutProblems(const QWidget& window);

} // namespace testing
