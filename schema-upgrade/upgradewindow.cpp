#include "schema-upgrade/upgradewindow.h"

#include "desktop/closeguard.h"
#include "desktop/errorreporter.h"
#include "desktop/textfit.h"
#include "schema-upgrade/statusarea.h"
#include "schema-upgrade/upgrade.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace upgrade {
namespace {

constexpr int clientWidth = 951;
constexpr int clientHeight = 602;
constexpr int topPanelHeight = 57;
constexpr int bottomPanelHeight = 47;

QFont pixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFrame* raisedPanel(QWidget* window, const QString& name)
{
    auto* panel = new QFrame(window);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    return panel;
}

} // namespace

UpgradeWindow::UpgradeWindow(Upgrade& upgrade, QWidget* parent)
    // Dialog border without caption buttons: no system menu, no close,
    // minimise or maximise box.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      upgrade_(upgrade),
      repaint_([this] { statusArea_->showProgress(); })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("-"));
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(clientWidth, clientHeight);

    topPanel_ = raisedPanel(this, QStringLiteral("topPanel"));

    promptLabel_ = new QLabel(QStringLiteral("Ќе се инсталира надградбата ... кликни на продолжи"), topPanel_);
    promptLabel_->setObjectName(QStringLiteral("Label2"));
    promptLabel_->setGeometry(280, 16, 369, 18);
    promptLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    promptLabel_->setFont(pixelFont(QStringLiteral("Tahoma"), 15));
    desktop::fitTextToWidth(*promptLabel_);
    QPalette teal = promptLabel_->palette();
    // Teal while enabled; the disabled colours stay, so a disabled label is greyed.
    teal.setColor(QPalette::Active, QPalette::WindowText, QColor(0x00, 0x80, 0x80));
    teal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0x00, 0x80, 0x80));
    promptLabel_->setPalette(teal);

    statusArea_ = new StatusArea(this);

    bottomPanel_ = raisedPanel(this, QStringLiteral("bottomPanel"));

    continueButton_ = new QPushButton(QStringLiteral("продолжи"), bottomPanel_);
    continueButton_->setObjectName(QStringLiteral("continueButton"));
    continueButton_->setGeometry(432, 8, 121, 25);
    continueButton_->setFont(pixelFont(QStringLiteral("Tahoma"), 15, true));
    continueButton_->setAutoDefault(false);
    // Like a toolbar's button: only a click starts the upgrade, never a
    // Space or Enter meant for something else.
    continueButton_->setFocusPolicy(Qt::NoFocus);

    closeButton_ = new QPushButton(QStringLiteral("Затвори"), bottomPanel_);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setGeometry(clientWidth - 16 - 81, 8, 81, 25);
    closeButton_->setAutoDefault(false);
    closeButton_->hide();

    stopButton_ = new QPushButton(QStringLiteral("Запри"), bottomPanel_);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setGeometry(clientWidth - 16 - 81, 8, 81, 25);
    stopButton_->setAutoDefault(false);
    stopButton_->setFocusPolicy(Qt::NoFocus);

    waitLine_ = new QLabel(this);
    waitLine_->setObjectName(QStringLiteral("waitLine"));
    waitLine_->setWordWrap(true);
    waitLine_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    waitDisplay_ = new desktop::WaitDisplay(*this, waitLine_, stopButton_, [this] {
        if (passDatabase_.isEmpty())
            return QString(); // before the first pass: the backup, the plan's reads
        return QStringLiteral("%1, step %2 of %3").arg(passDatabase_).arg(stepsDone_ + 1).arg(passSteps_);
    });

    // The version the upgrade stamps, kept where the main application's
    // window description has it; the run takes it from `upgrade`.
    versionLabel_ = new QLabel(upgrade.version(), this);
    versionLabel_->setObjectName(QStringLiteral("Label1"));
    versionLabel_->hide();

    resizeEvent(nullptr);
    if (const QScreen* s = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->geometry()));

    closeGuard_ = new desktop::CloseGuard(*this);
    connect(continueButton_, &QPushButton::clicked, this, &UpgradeWindow::startUpgrade);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    upgrade.journal().add(*this);
}

UpgradeWindow::~UpgradeWindow() = default;

void UpgradeWindow::resizeEvent(QResizeEvent*)
{
    // Docked: the top panel to the top edge, the bottom one to the bottom, full width.
    topPanel_->setGeometry(0, 0, width(), topPanelHeight);
    bottomPanel_->setGeometry(0, height() - bottomPanelHeight, width(), bottomPanelHeight);
    statusArea_->setGeometry(0, topPanelHeight, width(), height() - topPanelHeight - bottomPanelHeight);
    waitLine_->setGeometry(16, height() - bottomPanelHeight - 48, width() - 32, 44);
}

bool UpgradeWindow::isRunning() const
{
    return closeGuard_->running();
}

void UpgradeWindow::startUpgrade()
{
    if (closeGuard_->running() || !continueButton_->isEnabled())
        return;
    closeGuard_->setRunning(true);
    waitDisplay_->setRunning(true);
    const bool completed = desktop::ErrorReporter::instance().guard([this] { upgrade_.run(); });
    waitDisplay_->setRunning(false);
    closeGuard_->setRunning(false);
    if (upgrade_.state() == Upgrade::State::Refused)
        return; // nothing changed; once its message is read, another click may start the run
    // An error that is not the database's has not passed the journal.
    if (!completed && !failureShown_)
        showFailure(QString());
    const bool warned = completed && !upgrade_.serverWarnings().lines().isEmpty();
    if (warned)
        showServerWarnings();
    emit runFinished(completed);
    if (completed && !warned)
        close(); // the program's only window: the program ends
}

// The run is complete, but the server changed values on its own: the window
// stays open with the list until the user has read it.
void UpgradeWindow::showServerWarnings()
{
    statusArea_->addProblem(QStringLiteral("Надградбата заврши, но серверот сам ги промени овие зачувани вредности "
                                           "при нивното претворање:\n")
                            + upgrade_.serverWarnings().lines().join(QLatin1Char('\n')));
    closeGuard_->offerClose(*closeButton_);
    repaint_.now();
}

// The window stays as the run left it, with the error in its middle and a
// way to close it.
void UpgradeWindow::showFailure(const QString& text)
{
    failureShown_ = true;
    if (!text.isEmpty())
        statusArea_->addProblem(text);
    closeGuard_->offerClose(*closeButton_);
    repaint_.now();
}

// The middle of the window follows the run: the database of the current
// pass and a bar over its steps, repainted between the steps at most once
// per frame. The error is shown before the error handler's message box, so
// the text is in the window by the time the box shows, and stays after it
// closes.
void UpgradeWindow::record(const JournalEntry& entry)
{
    std::visit(maintenance::Handle{
                   [this](const entry::RunStarted&) {
                       // A run is started once: neither is enabled again.
                       continueButton_->setEnabled(false);
                       promptLabel_->setEnabled(false);
                       repaint_.now();
                   },
                   [this](const entry::ExecutableNotReplaced& e) {
                       statusArea_->addProblem(e.problem);
                       repaint_.now();
                   },
                   // The files stay shown: after a failure they are what
                   // the administrator restores from.
                   [this](const entry::Backup& e) {
                       statusArea_->showBackup(e.report);
                       repaint_.now();
                   },
                   [this](const entry::PassStarted& e) {
                       statusArea_->passStarted(e.pass->database.name, e.steps);
                       passDatabase_ = e.pass->database.name;
                       passSteps_ = e.steps;
                       stepsDone_ = 0;
                       repaint_.now();
                   },
                   [this](const entry::StepDone&) {
                       statusArea_->stepDone();
                       ++stepsDone_;
                       repaint_.betweenStatements();
                   },
                   [this](const entry::Finished&) { repaint_.now(); },
                   [this](const entry::Failed& e) { showFailure(desktop::ErrorReporter::shownText(e.error.text())); },
               },
               entry);
}

} // namespace upgrade
