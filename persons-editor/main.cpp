#include "dbaccess/errorreporter.h"
#include "dbaccess/settings.h"
#include "desktop/programstart.h"
#include "persons-editor/personswindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    desktop::ProgramStart start(QStringLiteral("persons-editor"), app.arguments());
    db::ConnectionSettings settings;
    if (!db::ErrorReporter::instance().guard([&] { settings = db::Settings::connection(QStringLiteral("baza")); }))
        return 1;
    persons::PersonsWindow window(settings);
    window.show();
    // The work starts when the window becomes active; ask for that at once,
    // since without a window manager nobody else will.
    window.activateWindow();
    return app.exec();
}
