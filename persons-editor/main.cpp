#include "desktop/errorreporter.h"
#include "dbaccess/settings.h"
#include "desktop/programstart.h"
#include "persons-editor/personswindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <memory>

namespace {

// For timing the start (scripts/bench): once the grid has painted the rows
// it read, the program quits as soon as nothing else is waiting.
class QuitWhenShown : public QObject {
public:
    explicit QuitWhenShown(QAbstractItemView& grid) : grid_(grid) { grid.viewport()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && grid_.model()->rowCount() > 0)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView& grid_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    desktop::ProgramStart start(QStringLiteral("persons-editor"), app.arguments());
    db::ConnectionSettings settings;
    if (!desktop::ErrorReporter::instance().guard([&] { settings = db::Settings::connection(QStringLiteral("baza")); }))
        return 1;
    persons::PersonsWindow window(settings);
    std::unique_ptr<QuitWhenShown> quit;
    if (app.arguments().contains(QStringLiteral("--quit-when-shown")))
        if (auto* grid = window.findChild<QAbstractItemView*>(QStringLiteral("SMDBGrid1")))
            quit = std::make_unique<QuitWhenShown>(*grid);
    window.show();
    // The work starts when the window becomes active; ask for that at once,
    // since without a window manager nobody else will.
    window.activateWindow();
    return app.exec();
}
