#include "tariff/window.h"

#include "desktop/errorreporter.h"
#include "desktop/closeguard.h"
#include "desktop/textfit.h"

#include <QDir>
#include <QEvent>
#include <QLocale>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <functional>

namespace tariff {
namespace {

constexpr int kClientWidth = 563;
// The bar's maximum until the first code walk sets the real one.
constexpr int kInitialBarMaximum = 6979;
// Without a window manager a window may never be activated; the run then
// starts this long after the window is shown.
constexpr int kActivationWaitMs = 500;

QPushButton* hiddenButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->hide();
    return b;
}

} // namespace

Window::Window(const Program& program, Run& run, Journal& journal, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      label_(new QLabel(QStringLiteral("Label1"), this)),
      bar_(new QProgressBar(this)),
      backup_(new QLabel(this)),
      mainButton_(hiddenButton(this, QStringLiteral("Button2"), QStringLiteral("ТАРИФА 2022"))),
      closeButton_(new QPushButton(QStringLiteral("Затвори"), this)),
      stopButton_(new QPushButton(QStringLiteral("Запри"), this)),
      waitLine_(new QLabel(this)),
      waitDisplay_(new desktop::WaitDisplay(
          *this, waitLine_, stopButton_,
          [this] { return passDatabase_.isEmpty() ? QString() : QStringLiteral("pass over %1").arg(passDatabase_); })),
      run_(run),
      repaint_([this] { bar_->setValue(walked_); })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ЦАРИНСКА ТАРИФА 2022"));
    setFixedSize(kClientWidth, program.clientHeight);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
    setAutoFillBackground(true);

    label_->setObjectName(QStringLiteral("Label1"));
    label_->setGeometry(456, 8, 32, 13);
    desktop::fitTextToWidth(*label_);

    bar_->setObjectName(QStringLiteral("bar"));
    bar_->setGeometry(24, 48, 513, 17);
    bar_->setRange(0, kInitialBarMaximum);
    bar_->setValue(0);
    bar_->setTextVisible(false);

    backup_->setObjectName(QStringLiteral("backup"));
    backup_->setGeometry(24, 72, 513, 34);
    backup_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    backup_->setTextFormat(Qt::PlainText);
    backup_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    backup_->hide();

    // The run's three entry points as the main application's window names
    // them, never shown: Button2 the main pass, Button1 the second pass,
    // Button3 the supersede marking. Activation starts the main pass itself;
    // the run goes on to the other two parts by itself, so nothing in the
    // program clicks these. They stay as the window's named handles on those
    // parts (a click runs the part under the error reporter and the close
    // guard, as the run would); the supersede marking reads the
    // correspondence table, which exists only during a pass.
    connect(mainButton_, &QPushButton::clicked, this, [this] { perform([this] { run_.mainPass(); }); });
    connect(hiddenButton(this, QStringLiteral("Button1"), QStringLiteral("Button1")), &QPushButton::clicked, this,
            [this] { perform([this] { run_.secondPass(); }); });
    connect(hiddenButton(this, QStringLiteral("Button3"), QStringLiteral("Button3")), &QPushButton::clicked, this,
            [this] { perform([this] { run_.supersedeMarking(); }); });

    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setGeometry(456, program.clientHeight - 33, 81, 25);
    closeButton_->hide();
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setGeometry(456, program.clientHeight - 33, 81, 25);
    stopButton_->setAutoDefault(false);
    stopButton_->setFocusPolicy(Qt::NoFocus);
    waitLine_->setObjectName(QStringLiteral("waitLine"));
    // Below the backup's lines, left of the stop button.
    waitLine_->setGeometry(24, 108, 424, program.clientHeight - 108 - 4);
    waitLine_->setWordWrap(true);
    waitLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    closeGuard_ = new desktop::CloseGuard(*this);
    journal.add(*this);
}

bool Window::running() const
{
    return closeGuard_->running();
}

void Window::showAndActivate()
{
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    move(desktop.center() - rect().center());
    show();
    activateWindow();
}

bool Window::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        startOnce();
    return QWidget::event(event);
}

void Window::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(kActivationWaitMs, this, &Window::startOnce);
}

// The run starts once per start of the program: a message box or another
// application taking the focus and giving it back activates the window
// again, and must not start it anew.
void Window::startOnce()
{
    if (started_)
        return;
    started_ = true;
    // Queued, so the run does not execute inside the delivery of the
    // activation event.
    QTimer::singleShot(0, this, [this] { perform([this] { run_.mainPass(); }); });
}

void Window::perform(const std::function<void()>& part)
{
    closeGuard_->setRunning(true);
    waitDisplay_->setRunning(true);
    const bool completed = desktop::ErrorReporter::instance().guard(part);
    waitDisplay_->setRunning(false);
    closeGuard_->setRunning(false);
    if (completed)
        return;
    failed_ = true;
    closeGuard_->offerClose(*closeButton_);
    emit runEnded(false);
}

void Window::record(const JournalEntry& entry)
{
    std::visit(maintenance::Handle{
                   [this](const entry::DatabasesFound& e) {
                       label_->setText(QString::number(e.databases));
                       mainButton_->setEnabled(false);
                       walked_ = 0;
                       repaint_.now();
                   },
                   [this](const entry::PassStarted& e) {
                       passDatabase_ = e.database;
                       walked_ = 0;
                       repaint_.now();
                   },
                   [this](const entry::Backup& e) { showBackup(e.report); },
                   [this](const entry::WalkLength& e) { bar_->setMaximum(e.rows); },
                   [this](const WalkStep& step) {
                       if (step.walk == Walk::Codes)
                           ++walked_;
                       repaint_.betweenStatements();
                   },
                   [this](const entry::PassFinished&) { repaint_.now(); },
                   // Before the error handler's message box: the bar shows how far the walk got.
                   [this](const entry::Failed&) { repaint_.now(); },
                   [this](const entry::Finished&) { complete(); },
               },
               entry);
}

// The path on a line of its own, shortened in the middle where the window
// is too narrow (the whole path in the tool tip): the file name stays seen.
void Window::showBackup(const backup::Report& report)
{
    QString text;
    switch (report.stage) {
    case backup::Report::Stage::Skipped:
        text = QStringLiteral("Без резервна копија на %1 (%2)").arg(report.database, report.reason);
        break;
    case backup::Report::Stage::Writing:
        text = QStringLiteral("Резервна копија на %1 се запишува во:").arg(report.database);
        break;
    case backup::Report::Stage::Written:
        text = QStringLiteral("Резервна копија на %1 (%2):")
                   .arg(report.database, QLocale::c().formattedDataSize(report.bytes));
        break;
    case backup::Report::Stage::Failed:
        text = QStringLiteral("Резервна копија на %1 не е запишана:").arg(report.database);
        break;
    }
    const QString path = QDir::toNativeSeparators(report.path);
    if (!path.isEmpty())
        text += QLatin1Char('\n') + backup_->fontMetrics().elidedText(path, Qt::ElideMiddle, backup_->width());
    backup_->setText(text);
    backup_->setToolTip(path);
    backup_->show();
    repaint_.now();
}

void Window::complete()
{
    closeGuard_->setRunning(false);
    emit runEnded(true);
    close();
}

} // namespace tariff
