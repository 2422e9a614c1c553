// schema-upgrade: brings baza (and baza1) to schema version 22.02.13 and
// puts the staged executable of the main application in place. With
// --unattended: no dialogs, the continue button is pressed as soon as the
// window is shown, and problems go to standard error. With --plan: what the
// run would do, on standard output, without a window and without changing
// anything (--json: as one JSON document). Before its first change a run
// backs up the databases it will change, unless --no-backup (or the setting
// backup=no) says otherwise.
// Exit codes: upgrade::Upgrade::exitCode(); 1 also when the program cannot
// connect to baza; with --unattended, 130 or 143 for a run stopped by SIGINT
// or SIGTERM. A plan: 0 nothing to do, 2 work pending, 1 an error.
#include "backup/options.h"
#include "desktop/errorreporter.h"
#include "dbaccess/settings.h"
#include "desktop/programstart.h"
#include "desktop/waitdisplay.h"
#include "schema-upgrade/account.h"
#include "schema-upgrade/plan.h"
#include "schema-upgrade/upgrade.h"
#include "schema-upgrade/upgradewindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace {

int showPlan(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    desktop::ProgramStart start(QStringLiteral("schema-upgrade"), app.arguments());
    int exitCode = desktop::ProgramStart::kPlanFailed;
    desktop::ErrorReporter::instance().guard([&] {
        upgrade::UpgradeComponents components;
        upgrade::UpgradePlan plan = upgrade::planUpgrade(components, QString::fromLatin1(upgrade::kTargetVersion),
                                                         db::Settings::applicationFolder());
        plan.backup = backup::Options::fromSettings(app.arguments());
        exitCode = start.printPlan(plan.text(), plan.json(), plan.pending());
    });
    return exitCode;
}

// Unattended, a staged executable that could not be put in place is said
// on standard error as the run goes on.
class ProblemPrinter : public upgrade::JournalSink {
public:
    explicit ProblemPrinter(const desktop::ProgramStart& start) : start_(start) { }
    void record(const upgrade::JournalEntry& entry) override
    {
        if (const auto* e = std::get_if<upgrade::entry::ExecutableNotReplaced>(&entry))
            start_.printProblem(e->problem);
    }

private:
    const desktop::ProgramStart& start_;
};

} // namespace

int main(int argc, char* argv[])
{
    if (desktop::ProgramStart::planAsked(argc, argv))
        return showPlan(argc, argv);
    QApplication app(argc, argv);
    desktop::ProgramStart start(QStringLiteral("schema-upgrade"), app.arguments());

    // The connections and holders; MyConnection1 connects. A failure ends
    // the program with exit code 1 before the window is shown.
    std::unique_ptr<upgrade::Upgrade> run;
    if (!desktop::ErrorReporter::instance().guard([&] {
            run = std::make_unique<upgrade::Upgrade>(db::Settings::applicationFolder());
            run->setBackup(backup::Options::fromSettings(app.arguments()));
        }))
        return 1;
    upgrade::UpgradeWindow window(*run);

    // Without --unattended the window shows the problem and the progress itself.
    upgrade::RunAccount account;
    ProblemPrinter problems(start);
    std::unique_ptr<desktop::StopSignals> stopSignals;
    if (start.unattended) {
        stopSignals = std::make_unique<desktop::StopSignals>(window.waitDisplay().watch(),
                                                             [&window] { return window.isRunning(); });
        run->journal().add(problems);
        run->journal().add(account);
    }
    window.show();
    // Unattended, the run starts at once; a run that did not complete (it
    // failed or was refused) ends the program, where a window would wait.
    if (start.unattended)
        QTimer::singleShot(0, &window, [&window, &run] {
            window.continueButton()->click();
            if (run->state() != upgrade::Upgrade::State::Completed)
                QCoreApplication::exit(1);
            else if (window.isVisible())
                window.close(); // kept open for the server's warnings, which go to standard error instead
        });
    const int loopExit = app.exec();
    if (stopSignals && stopSignals->exitCode() != 0)
        return stopSignals->exitCode();
    if (loopExit != 0)
        return 1; // an error under --unattended
    const int exitCode = run->exitCode();
    if (run->state() == upgrade::Upgrade::State::Completed) {
        start.printAccount(account.lines());
        for (const QString& warning : run->serverWarnings().lines())
            start.printProblem(warning);
    }
    if (exitCode == upgrade::Upgrade::kExecutableNotReplaced)
        start.printProblem(QStringLiteral("database upgraded, executable not replaced"));
    if (exitCode == upgrade::Upgrade::kStoredValuesChanged)
        start.printProblem(QStringLiteral("completed, but the server changed stored values while converting them"));
    return exitCode;
}
