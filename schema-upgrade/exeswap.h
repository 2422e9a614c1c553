#pragma once

#include <QString>

namespace upgrade {

// What the executable swap did.
struct SwapResult {
    enum class Outcome {
        Replaced,      // the staged file is now the executable
        NothingStaged, // no staged file: the executable is left alone
        NotReplaced,   // a staged file is there but could not be put in place
    };
    Outcome outcome = Outcome::NothingStaged;
    // NotReplaced: which file could not be moved and why, for an administrator.
    QString problem;

    bool failed() const { return outcome == Outcome::NotReplaced; }
};

// The executable swap: the staged "tarnelII._" in `folder`
// takes the place of "tarnelII.exe". It never leaves the folder worse off:
//  - no staged file: the executable is left alone;
//  - no executable yet: the staged file simply takes its name;
//  - otherwise the executable is first moved aside under a temporary name,
//    the staged file takes its name, and only then is the old one removed;
//    when any of that fails, everything is moved back, so the folder is
//    never left without an executable, and an executable that cannot be
//    replaced (in use, no rights) leaves both files as they were.
// A folder that does not exist, or a staged name that is not a file, is
// reported as NotReplaced: the executable the administrator meant to
// install is not in place.
SwapResult swapExecutable(const QString& folder);

// What swapExecutable() would report now, found without moving anything:
// Replaced when the staged file is there and the folder lets it be put in
// place. An executable held open by a running program (on Windows) is only
// found by trying, so it is not seen here.
SwapResult checkSwap(const QString& folder);

} // namespace upgrade
