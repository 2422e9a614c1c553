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

    // Unattended only: each line on standard output after the program's
    // name, as the account of what a completed run did. The windows show
    // their progress themselves.
    void printAccount(const QStringList& lines) const;
    // Unattended only: a problem that is not an error of the run, on
    // standard error after the program's name.
    void printProblem(const QString& text) const;

private:
    QString programName_;
};

} // namespace desktop
