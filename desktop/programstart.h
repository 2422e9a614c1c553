#pragma once

#include <QString>
#include <QStringList>

namespace desktop {

// What the four programs share at start: the "--unattended" switch (no
// dialogs; errors to standard error and a non-zero exit code) and the
// configuration of the program's default error handler, which otherwise
// shows its errors in message boxes.
struct ProgramStart {
    bool unattended = false;

    ProgramStart(const QString& programName, const QStringList& arguments);
};

} // namespace desktop
