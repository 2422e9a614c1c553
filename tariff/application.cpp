#include "tariff/application.h"

#include "tariff/account.h"
#include "tariff/plan.h"
#include "tariff/run.h"
#include "tariff/warninglist.h"
#include "tariff/window.h"

#include "desktop/errorreporter.h"
#include "desktop/programstart.h"
#include "desktop/waitdisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <optional>

namespace tariff {

namespace {

// The exit code of a run that completed, but during which the server
// changed stored values on its own.
constexpr int kStoredValuesChanged = 4;

// The plan on standard output; a refusal is printed as part of it and then
// reported like any other error (standard error, exit code 1).
int showPlan(int argc, char* argv[], const Program& program)
{
    QCoreApplication app(argc, argv);
    desktop::ProgramStart start(program.name, app.arguments());
    int exitCode = desktop::ProgramStart::kPlanFailed;
    desktop::ErrorReporter::instance().guard([&] {
        PlanAccount plan(program);
        plan.setBackupOptions(backup::Options::fromSettings(app.arguments()));
        const Journal journal{&plan};
        const std::unique_ptr<Run> run = Run::plan(program, journal);
        try {
            run->mainPass();
        } catch (const db::Error&) {
            if (!plan.refused())
                throw;
            start.printPlan(plan.text(), plan.json(), true);
            throw;
        }
        exitCode = start.printPlan(plan.text(), plan.json(), plan.pending());
    });
    return exitCode;
}

} // namespace

int runApplication(int argc, char* argv[], const Program& program)
{
    if (desktop::ProgramStart::planAsked(argc, argv))
        return showPlan(argc, argv, program);

    QApplication app(argc, argv);
    desktop::ProgramStart start(program.name, app.arguments());
    RunAccount account(program.rateChanges.has_value());
    WarningList warnings;
    Journal journal{&warnings};
    if (start.unattended)
        journal.add(account); // before the window, which closes when the run completes
    Run run(program, journal);
    std::optional<backup::Writer> backup;
    if (!desktop::ErrorReporter::instance().guard(
            [&] { backup.emplace(backup::Options::fromSettings(app.arguments()), program.name); }))
        return 1;
    run.setBackup(&*backup);
    Window window(program, run, journal);
    std::unique_ptr<desktop::StopSignals> stopSignals;
    if (start.unattended) {
        stopSignals = std::make_unique<desktop::StopSignals>(window.waitDisplay().watch(),
                                                             [&window] { return window.running(); });
        // A failed run ends the unattended program; a window would wait for its close button.
        QObject::connect(&window, &Window::runEnded, &app, [&app](bool completed) {
            if (!completed)
                app.exit(1);
        });
    }
    if (program.connectsWithWindow && !desktop::ErrorReporter::instance().guard([&] { run.connect(); }))
        return 1;
    window.showAndActivate();
    const int exitCode = app.exec();
    if (stopSignals && stopSignals->exitCode() != 0)
        return stopSignals->exitCode();
    // Closed by the user after a failure: the run did not complete.
    if (window.failed())
        return 1;
    if (exitCode != 0)
        return exitCode;
    start.printAccount(account.lines());
    if (warnings.lines().isEmpty())
        return 0;
    if (start.unattended) {
        for (const QString& warning : warnings.lines())
            start.printProblem(warning);
    } else {
        QMessageBox box(QMessageBox::Warning, program.name,
                        QStringLiteral("Ажурирањето заврши, но серверот сам ги промени овие зачувани вредности:"));
        box.setDetailedText(warnings.lines().join(QLatin1Char('\n')));
        box.exec();
    }
    if (!warnings.storedValuesChanged())
        return 0;
    start.printProblem(QStringLiteral("completed, but the server changed stored values while converting them"));
    return kStoredValuesChanged;
}

} // namespace tariff
