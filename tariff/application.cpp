#include "tariff/application.h"

#include "tariff/window.h"

#include "dbaccess/program.h"

#include <QApplication>

namespace tariff {

int runApplication(int argc, char* argv[], const Program& program)
{
    QApplication app(argc, argv);
    db::ProgramStart start(program.name, app.arguments());
    Window window(program);
    if (program.connectsWithWindow
        && !db::ErrorReporter::instance().guard([&] { window.run().connect(); }))
        return 1;
    window.showAndActivate();
    return app.exec();
}

} // namespace tariff
