#pragma once

#include "dbaccess/errorreporter.h"

#include <QStringList>

namespace db {

// What the four programs share at start: the "--unattended" switch (no
// dialogs; errors to standard error and a non-zero exit code) and the
// configuration of the program's default error handler.
struct ProgramStart {
    bool unattended = false;

    ProgramStart(const QString& programName, const QStringList& arguments)
        : unattended(arguments.contains(QStringLiteral("--unattended")))
    {
        ErrorReporter::instance().configure(programName, unattended ? ErrorReporter::Mode::Unattended
                                                                    : ErrorReporter::Mode::Dialog);
    }
};

} // namespace db
