#include "tariff/application.h"

#include "tariff/account.h"
#include "tariff/window.h"

#include "dbaccess/errorreporter.h"
#include "desktop/programstart.h"

#include <QApplication>

namespace tariff {

int runApplication(int argc, char* argv[], const Program& program)
{
    QApplication app(argc, argv);
    desktop::ProgramStart start(program.name, app.arguments());
    Window window(program);
    RunAccount account(program.rateChanges.has_value());
    if (start.unattended)
        window.addObserver(account);
    if (program.connectsWithWindow
        && !db::ErrorReporter::instance().guard([&] { window.run().connect(); }))
        return 1;
    window.showAndActivate();
    const int exitCode = app.exec();
    // Closed by the user after a failure: the run did not complete.
    if (window.failed())
        return 1;
    if (exitCode == 0)
        start.printAccount(account.lines());
    return exitCode;
}

} // namespace tariff
