#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace desktop {

// The program's one default error handler. Event handlers run their work
// through guard(): the first error ends the work at the failing step and is
// shown here; the window stays as the work left it. A db::ProgrammingError
// is reported the same way, except in Mode::Collect (tests), where it ends
// the process at once.
class ErrorReporter {
public:
    enum class Mode {
        Dialog,     // shown by the dialog set with setDialog() (a message box)
        Unattended, // one line on standard error; the program's main ends it with exit code 1
        Collect,    // kept for inspection (tests)
    };

    static ErrorReporter& instance();

    // Shows one error to the user in Mode::Dialog; the windows supply it.
    // Without one, the error goes to standard error and the program goes on.
    using Dialog = std::function<void(const QString& programName, const QString& text)>;
    void setDialog(Dialog dialog) { dialog_ = std::move(dialog); }

    void configure(const QString& programName, Mode mode);
    Mode mode() const { return mode_; }
    const QString& programName() const { return programName_; }

    // `details` (error number, SQLSTATE, holder) go to the unattended
    // error line only; the dialog and the collected texts show `text`.
    void report(const QString& text, const QString& details = {});
    template <class Work> bool guard(Work&& work)
    {
        try {
            work();
            return true;
        } catch (const std::exception& e) {
            reportException(e);
        }
        return false;
    }

    bool failed() const { return !reported_.isEmpty(); }
    const QStringList& reported() const { return reported_; }
    void clear() { reported_.clear(); }

    // The text as shown: a full stop is added when the last character
    // comes after "." in code order.
    static QString shownText(const QString& text);

private:
    void reportException(const std::exception& e);
    void printLine(const QString& text) const;

    QString programName_;
    Mode mode_ = Mode::Dialog;
    Dialog dialog_;
    QStringList reported_;
};

} // namespace desktop
