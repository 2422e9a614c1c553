/*
 * Keeps every error the program reports and routes each one by mode: to the dialog callback, to
 * one line on standard error, or only into the reported() list. reportException() turns an
 * exception into a report and takes db::Error's text and details when it has them.
 */
#include "desktop/errorreporter.h"

#include "dbaccess/error.h"

#include <cstdio>

namespace desktop {

ErrorReporter& ErrorReporter::instance()
{
    static ErrorReporter reporter;
    return reporter;
}

void ErrorReporter::configure(const QString& programName, Mode mode)
{
    programName_ = programName;
    mode_ = mode;
}

QString ErrorReporter::shownText(const QString& text)
{
    // Example: "Cannot connect" becomes "Cannot connect."; a text ending in ")" is left as it is.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void ErrorReporter::reportException(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const db::Error*>(&e))
        return report(error->text(), error->details());
    if (dynamic_cast<const db::ProgrammingError*>(&e) && mode_ == Mode::Collect)
        qFatal("Programming error: %s", e.what());
    report(QString::fromUtf8(e.what()));
}

void ErrorReporter::printLine(const QString& text) const
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(programName_), text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void ErrorReporter::report(const QString& text, const QString& details)
{
    const QString shown = shownText(text);
    // Stored in every mode, so failed() becomes true even when a dialog shows the error.
    reported_.append(shown);
    switch (mode_) {
    case Mode::Dialog:
        if (dialog_)
            dialog_(programName_, shown);
        else
            printLine(shown);
        break;
    case Mode::Unattended:
        printLine(details.isEmpty() ? shown : QStringLiteral("%1 (%2)").arg(shown, details));
        break;
    case Mode::Collect:
        break;
    }
}

} // namespace desktop
