/*
 * Shows, prints or only records an error text, depending on the mode set by configure(), through
 * one reporter shared by the whole process. Every report is appended to reported_ in every mode.
 * reportException passes report() the text of an Error, or the what() text of any other exception.
 */
#include "dbaccess/errorreporter.h"

#include "dbaccess/error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>

namespace db {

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
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void ErrorReporter::reportException(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const Error*>(&e))
        report(error->text());
    else
        report(QString::fromLocal8Bit(e.what()));
}

void ErrorReporter::report(const QString& text)
{
    const QString shown = shownText(text);
    reported_.append(shown);
    switch (mode_) {
    case Mode::Dialog: {
        // QPointer turns null if the window is destroyed while the box runs its own event loop, so
        // the checks below never touch a deleted widget.
        const QPointer<QWidget> window = QApplication::activeWindow();
        QMessageBox box(QMessageBox::Critical, programName_, shown, QMessageBox::Ok, window);
        box.exec();
        // Without a window manager nobody hands the keyboard back to the
        // window once the box has closed; the next keys would be lost.
        if (window && window->isVisible() && !window->isActiveWindow())
            window->activateWindow();
        break;
    }
    case Mode::Unattended:
        std::fprintf(stderr, "%s: %s\n", qPrintable(programName_), shown.toLocal8Bit().constData());
        std::fflush(stderr);
        // exit() only asks the event loop to end with code 1; report() still returns to its
        // caller.
        QCoreApplication::exit(1);
        break;
    case Mode::Collect:
        break;
    }
}

} // namespace db
