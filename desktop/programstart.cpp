#include "desktop/programstart.h"

#include "dbaccess/errorreporter.h"
#include "desktop/messagebox.h"

#include <cstdio>

namespace desktop {

ProgramStart::ProgramStart(const QString& programName, const QStringList& arguments)
    : unattended(arguments.contains(QStringLiteral("--unattended")))
    , programName_(programName)
{
    auto& reporter = db::ErrorReporter::instance();
    reporter.setDialog(&showErrorBox);
    reporter.configure(programName, unattended ? db::ErrorReporter::Mode::Unattended
                                               : db::ErrorReporter::Mode::Dialog);
}

void ProgramStart::printAccount(const QStringList& lines) const
{
    if (!unattended)
        return;
    for (const QString& line : lines)
        std::fprintf(stdout, "%s: %s\n", qPrintable(programName_), line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void ProgramStart::printProblem(const QString& text) const
{
    if (!unattended)
        return;
    std::fprintf(stderr, "%s: %s\n", qPrintable(programName_), text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace desktop
