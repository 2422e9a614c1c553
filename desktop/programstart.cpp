#include "desktop/programstart.h"

#include "dbaccess/errorreporter.h"
#include "desktop/messagebox.h"

namespace desktop {

ProgramStart::ProgramStart(const QString& programName, const QStringList& arguments)
    : unattended(arguments.contains(QStringLiteral("--unattended")))
{
    auto& reporter = db::ErrorReporter::instance();
    reporter.setDialog(&showErrorBox);
    reporter.configure(programName, unattended ? db::ErrorReporter::Mode::Unattended
                                               : db::ErrorReporter::Mode::Dialog);
}

} // namespace desktop
