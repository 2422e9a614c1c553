// schema-upgrade: brings baza (and baza1) to schema version 22.02.13 and
// puts the staged executable of the main application in place. With
// --unattended: no dialogs, the continue button is pressed as soon as the
// window is shown, and problems go to standard error. With --plan: what the
// run would do, on standard output, without a window and without changing
// anything (--json: as one JSON document).
// Exit codes: UpgradeWindow::exitCode(); 1 also when the window cannot be
// created (no connection to baza). A plan: 0 nothing to do, 2 work pending,
// 1 an error.
#include "desktop/errorreporter.h"
#include "dbaccess/settings.h"
#include "desktop/programstart.h"
#include "schema-upgrade/account.h"
#include "schema-upgrade/plan.h"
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
        const upgrade::UpgradePlan plan = upgrade::planUpgrade(components, QString::fromLatin1(upgrade::kTargetVersion),
                                                               db::Settings::applicationFolder());
        exitCode = start.printPlan(plan.text(), plan.json(), plan.pending());
    });
    return exitCode;
}

} // namespace

int main(int argc, char* argv[])
{
    if (desktop::ProgramStart::planAsked(argc, argv))
        return showPlan(argc, argv);
    QApplication app(argc, argv);
    desktop::ProgramStart start(QStringLiteral("schema-upgrade"), app.arguments());

    // The window is created with its components; MyConnection1 connects.
    // A failure ends the program with exit code 1 before the window is shown.
    std::unique_ptr<upgrade::UpgradeWindow> window;
    if (!desktop::ErrorReporter::instance().guard([&] { window = std::make_unique<upgrade::UpgradeWindow>(); }))
        return 1;

    // Without --unattended the window shows the problem and the progress itself.
    upgrade::RunAccount account;
    if (start.unattended) {
        QObject::connect(window.get(), &upgrade::UpgradeWindow::executableSwapFailed,
                         [&start](const QString& problem) { start.printProblem(problem); });
        window->addObserver(account);
    }
    window->show();
    // Unattended, the run starts at once; a run that did not complete (it
    // failed or was refused) ends the program, where a window would wait.
    if (start.unattended)
        QTimer::singleShot(0, window.get(), [w = window.get()] {
            w->continueButton()->click();
            if (!w->runCompleted())
                QCoreApplication::exit(1);
            else if (w->isVisible())
                w->close(); // kept open for the server's warnings, which go to standard error instead
        });
    if (app.exec() != 0)
        return 1; // an error under --unattended
    const int exitCode = window->exitCode();
    if (window->runCompleted()) {
        start.printAccount(account.lines());
        for (const QString& warning : window->serverWarnings().lines())
            start.printProblem(warning);
    }
    if (exitCode == upgrade::UpgradeWindow::kExecutableNotReplaced)
        start.printProblem(QStringLiteral("database upgraded, executable not replaced"));
    if (exitCode == upgrade::UpgradeWindow::kStoredValuesChanged)
        start.printProblem(QStringLiteral("completed, but the server changed stored values while converting them"));
    return exitCode;
}
