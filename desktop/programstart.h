#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace desktop {

// What the four programs share at start: the "--unattended" switch (no
// dialogs; errors to standard error and a non-zero exit code), the
// settings given on the command line (db::Settings::useCommandLine) and the
// configuration of the program's default error handler, which otherwise
// shows its errors in message boxes.
struct ProgramStart {
    bool unattended = false;
    // "--plan": the program shows what its run would change and changes
    // nothing; no window, errors as with --unattended. "--json" with it: the
    // plan as one JSON document.
    bool plan = false;
    bool json = false;

    // True when the command line asks for a plan: such a start needs no
    // display, so the program can make a QCoreApplication instead.
    static bool planAsked(int argc, char* argv[]);

    // Exit codes of a plan, for scripts.
    static constexpr int kNothingToDo = 0;
    static constexpr int kPlanFailed = 1;
    static constexpr int kWorkPending = 2;

    ProgramStart(const QString& programName, const QStringList& arguments);

    // Unattended only: each line on standard output after the program's
    // name, as the account of what a completed run did. The windows show
    // their progress themselves.
    void printAccount(const QStringList& lines) const;
    // Unattended only: a problem that is not an error of the run, on
    // standard error after the program's name.
    void printProblem(const QString& text) const;
    // The plan on standard output: `lines` as they are, or with --json the
    // document; returns its exit code (kWorkPending or kNothingToDo).
    int printPlan(const QStringList& lines, const QJsonObject& document, bool pending) const;

private:
    QString programName_;
};

} // namespace desktop
