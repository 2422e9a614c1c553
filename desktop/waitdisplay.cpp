/*
 * Keeps a window repainting but locked while its db::RunWatch waits, and turns SIGINT and SIGTERM
 * into stop requests. WaitDisplay installs itself as an application-wide event filter when the
 * watch emits waitBegins and removes itself on waitEnds. While installed, it swallows the window's
 * close events and any user input aimed at the window other than the stop button. stillWaiting
 * reports become status-line text through statusText. StopSignals lets the handler only set a
 * flag, which a timer polls from the event loop before passing the signal to the watch.
 */
#include "desktop/waitdisplay.h"

#include "desktop/errorreporter.h"
#include "desktop/messagebox.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>

namespace desktop {
namespace {

// The default confirmStop returns true only when Yes is chosen; No is the default button, so
// pressing Enter alone keeps the run going.
bool confirmStopWithABox(QWidget* window)
{
    QMessageBox box(QMessageBox::Question, ErrorReporter::instance().programName(),
                    QStringLiteral("Да се запре извршувањето? Стартувајте ја програмата повторно подоцна за да "
                                   "ја заврши работата."),
                    QMessageBox::Yes | QMessageBox::No, window);
    box.setDefaultButton(QMessageBox::No);
    return execMessageBox(box) == QMessageBox::Yes;
}

// Only these event types are blocked during a wait; paint, timer and other events still pass,
// which is why the window keeps repainting.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

// Both widgets start hidden: setRunning shows the stop button, and stillWaiting reports show the
// status line. With the window as its parent, the display is deleted with the window.
WaitDisplay::WaitDisplay(QWidget& window, QLabel* statusLine, QPushButton* stopButton, std::function<QString()> stage)
    : QObject(&window),
      confirmStop(&confirmStopWithABox),
      window_(window),
      statusLine_(statusLine),
      stopButton_(stopButton),
      stage_(std::move(stage))
{
    if (statusLine_)
        statusLine_->hide();
    if (stopButton_) {
        stopButton_->hide();
        connect(stopButton_, &QPushButton::clicked, this, &WaitDisplay::stopClicked);
    }
    // Input is filtered only between waitBegins and waitEnds; outside a wait, nothing is
    // intercepted.
    connect(&watch_, &db::RunWatch::waitBegins, this, [this] { qApp->installEventFilter(this); });
    connect(&watch_, &db::RunWatch::waitEnds, this, [this] {
        qApp->removeEventFilter(this);
        if (statusLine_)
            statusLine_->hide();
    });
    // A window without a status line ignores the reports. Without a stage function the text starts
    // with the holder alone.
    connect(&watch_, &db::RunWatch::stillWaiting, this, [this](const db::WaitReport& report) {
        if (!statusLine_)
            return;
        statusLine_->setText(statusText(stage_ ? stage_() : QString(), report));
        statusLine_->show();
    });
}

void WaitDisplay::setRunning(bool running)
{
    // Only the end of a run is passed to the watch. Showing the button for a new run also
    // re-enables it after a stop disabled it.
    if (!running)
        watch_.runEnded();
    if (stopButton_) {
        stopButton_->setVisible(running);
        stopButton_->setEnabled(running);
    }
}

void WaitDisplay::stopClicked()
{
    // A click after a stop was already requested does nothing, and a declined confirmation leaves
    // the run going; stopButton_ is non-null here because only its clicked signal leads to this
    // method.
    if (watch_.stopRequested() || !confirmStop(&window_))
        return;
    watch_.requestStop();
    stopButton_->setEnabled(false);
}

QString WaitDisplay::statusText(const QString& stage, const db::WaitReport& report)
{
    // Truncated to whole seconds: 12999 ms shows as 12 s.
    const qint64 seconds = report.waitedMs / 1000;
    QString text = stage.isEmpty() ? report.holder : stage + QStringLiteral(": ") + report.holder;
    // A lock wait lists each holding session's description after a colon. Any other wait gives the
    // running time and, if known, the server's state.
    if (report.waitsForLock()) {
        text += QStringLiteral(" waits %1 s for a table another session holds").arg(seconds);
        QStringList holders;
        for (const db::ServerSession& s : report.holders)
            holders << s.description();
        if (!holders.isEmpty())
            text += QStringLiteral(": ") + holders.join(QStringLiteral("; "));
    } else {
        text += QStringLiteral(" running for %1 s").arg(seconds);
        if (!report.state.isEmpty())
            text += QStringLiteral(" (%1)").arg(report.state);
    }
    // Silence from the server is mentioned only from a full second on.
    if (report.unansweredMs >= 1000)
        text += QStringLiteral("; no answer from the server for %1 s").arg(report.unansweredMs / 1000);
    if (!report.monitorProblem.isEmpty())
        text += QStringLiteral(" (the server's process list could not be read: %1)").arg(report.monitorProblem);
    return text;
}

bool WaitDisplay::takesInput(QObject* receiver) const
{
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    // Such an event is judged again when it reaches its widget, so letting it pass here blocks
    // nothing that should get through.
    if (!widget)
        return true; // the platform window, which passes the event on to a widget
    // The stop button lives inside the locked window, so it needs this exception; every other
    // widget of that window is refused.
    if (stopButton_ && widget == stopButton_)
        return true;
    // The stop's confirmation, or any other window the program opens.
    return widget->window() != &window_;
}

bool WaitDisplay::eventFilter(QObject* watched, QEvent* event)
{
    // Ignoring and consuming the close event keeps the window open while a statement waits.
    if (event->type() == QEvent::Close && watched == &window_) {
        event->ignore();
        return true;
    }
    // Consuming the event drops it for good, so keystrokes are not queued up for later.
    if (isUserInput(event->type()) && !takesInput(watched))
        return true;
    return QObject::eventFilter(watched, event);
}

namespace {

// Written only by the handler; 0 means no signal is pending. A volatile sig_atomic_t is the kind
// of object a handler may write.
volatile std::sig_atomic_t caughtSignal = 0;

// Given C linkage because it is passed to std::signal as a handler.
extern "C" void noteSignal(int signal)
{
    caughtSignal = signal;
}

// Poll period: a caught signal is acted on within about 100 ms.
constexpr int kSignalLookMs = 100;

} // namespace

StopSignals::StopSignals(db::RunWatch& watch, std::function<bool()> running)
    : watch_(watch), running_(std::move(running))
{
    // Both signals share one flag, so a second signal arriving before the next poll replaces the
    // first.
    std::signal(SIGINT, noteSignal);
    std::signal(SIGTERM, noteSignal);
    // Looked at from the event loop, which runs while a statement waits and
    // between statements: a signal handler itself may do next to nothing.
    auto* look = new QTimer(this);
    connect(look, &QTimer::timeout, this, [this] {
        if (caughtSignal == 0)
            return;
        // The signal's number goes to the watch, which is where exitCode later reads it from;
        // clearing the flag afterwards makes each signal act once.
        watch_.requestStop(caughtSignal);
        caughtSignal = 0;
        // In a run, the run ends at its next statement (or the one waiting
        // now); outside one (before it starts), the program ends at once.
        if (!running_())
            QCoreApplication::exit(1);
    });
    look->start(kSignalLookMs);
}

// Restores default handling, so a signal arriving after this object is gone ends the program in
// the usual way.
StopSignals::~StopSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

int StopSignals::exitCode() const
{
    // On POSIX systems SIGINT is 2 and SIGTERM is 15, which give the codes named in the class
    // comment.
    return watch_.stopSignal() == 0 ? 0 : 128 + watch_.stopSignal();
}

} // namespace desktop
