// schema-upgrade: brings baza (and baza1) to schema version 22.02.13
// (Parts 2.1 to 2.4). With --unattended: no dialogs, the continue button is
// pressed as soon as the window is shown, an error goes to standard error
// with exit code 1, and the program exits 0 after the version stamp.
#include "dbaccess/errorreporter.h"
#include "desktop/programstart.h"
#include "schema-upgrade/upgradewindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    desktop::ProgramStart start(QStringLiteral("schema-upgrade"), app.arguments());

    // The window is created with its components; MyConnection1 connects.
    // A failure ends the program with exit code 1 before the window is shown.
    std::unique_ptr<upgrade::UpgradeWindow> window;
    if (!db::ErrorReporter::instance().guard([&] { window = std::make_unique<upgrade::UpgradeWindow>(); }))
        return 1;

    window->show();
    if (start.unattended)
        QTimer::singleShot(0, window.get(), [w = window.get()] { w->continueButton()->click(); });
    return app.exec();
}
