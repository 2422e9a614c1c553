/*
 * Shows one empty top-level widget and runs the Qt event loop until it closes.
 */
#include "dbaccess/program.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    db::ProgramStart start(QStringLiteral("tariff"), app.arguments());
    QWidget window;
    window.show();
    return app.exec();
}
