/*
 * Reads the switches every program shares, passes the command line on to db::Settings and sets up
 * the error reporter. The print functions then write the plan, account and problem lines to the
 * standard streams; the last two write only in unattended runs.
 */
#include "desktop/programstart.h"

#include "desktop/errorreporter.h"
#include "dbaccess/settings.h"
#include "desktop/messagebox.h"

#include <QJsonDocument>

#include <cstdio>
#include <cstring>

namespace desktop {

ProgramStart::ProgramStart(const QString& programName, const QStringList& arguments)
    : unattended(arguments.contains(QStringLiteral("--unattended"))),
      plan(arguments.contains(QStringLiteral("--plan"))),
      json(arguments.contains(QStringLiteral("--json"))),
      programName_(programName)
{
    db::Settings::useCommandLine(arguments);
    auto& reporter = desktop::ErrorReporter::instance();
    reporter.setDialog(&showErrorBox);
    // --plan reports like --unattended because a plan opens no window to show a dialog over.
    reporter.configure(programName,
                       unattended || plan ? desktop::ErrorReporter::Mode::Unattended
                                          : desktop::ErrorReporter::Mode::Dialog);
}

bool ProgramStart::planAsked(int argc, char* argv[])
{
    // Works on the raw arguments because the answer decides which application object to create;
    // argv[0] is skipped.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--plan") == 0)
            return true;
    return false;
}

int ProgramStart::printPlan(const QStringList& lines, const QJsonObject& document, bool pending) const
{
    // JSON travels as UTF-8 whatever the locale; so does the text, whose
    // statements hold Cyrillic.
    const QByteArray out = json ? QJsonDocument(document).toJson(QJsonDocument::Indented)
                                : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // Written as raw bytes so the UTF-8 text reaches the stream unchanged.
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    std::fflush(stdout);
    // Exit code 2 tells a script that the run would change something; 0 tells it that the run
    // would change nothing.
    return pending ? kWorkPending : kNothingToDo;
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
