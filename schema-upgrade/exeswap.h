#pragma once

#include <QString>

namespace upgrade {

// The executable swap: the staged "tarnelII._" in `folder`
// takes the place of "tarnelII.exe". It never leaves the folder worse off:
//  - no staged file: the executable is left alone;
//  - no executable yet: the staged file simply takes its name;
//  - otherwise the executable is first moved aside under a temporary name,
//    the staged file takes its name, and only then is the old one removed;
//    when any of that fails, everything is moved back, so the folder is
//    never left without an executable, and an executable that cannot be
//    replaced (in use, no rights) leaves both files as they were.
// Reports nothing; returns whether the staged file is now the executable.
bool swapExecutable(const QString& folder);

} // namespace upgrade
