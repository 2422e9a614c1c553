#pragma once

namespace desktop {

// Lets the windows repaint between two statements of a long run. User input
// waits until the run is over, so nothing the user does can interleave with
// the run's statements.
void repaintBetweenStatements();

} // namespace desktop
