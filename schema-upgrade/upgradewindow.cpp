#include "schema-upgrade/upgradewindow.h"

#include "desktop/errorreporter.h"
#include "dbaccess/maintenancelock.h"
#include "dbaccess/probes.h"
#include "dbaccess/settings.h"
#include "desktop/closeguard.h"
#include "desktop/textfit.h"
#include "schema-upgrade/exeswap.h"
#include "schema-upgrade/statusarea.h"
#include "schema-upgrade/upgraderun.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <optional>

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

UpgradeWindow::UpgradeWindow(QWidget* parent)
    // Dialog border without caption buttons: no system menu, no close,
    // minimise or maximise box.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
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

    versionLabel_ = new QLabel(QString::fromLatin1(kTargetVersion), this);
    versionLabel_->setObjectName(QStringLiteral("Label1"));
    versionLabel_->hide();

    resizeEvent(nullptr);
    if (const QScreen* s = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->geometry()));

    closeGuard_ = new desktop::CloseGuard(*this);
    connect(continueButton_, &QPushButton::clicked, this, &UpgradeWindow::startUpgrade);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

    // The non-visual components. MyConnection1 is connected at load.
    components_ = std::make_unique<UpgradeComponents>();
}

UpgradeWindow::~UpgradeWindow() = default;

void UpgradeWindow::resizeEvent(QResizeEvent*)
{
    // Docked: the top panel to the top edge, the bottom one to the bottom, full width.
    topPanel_->setGeometry(0, 0, width(), topPanelHeight);
    bottomPanel_->setGeometry(0, height() - bottomPanelHeight, width(), bottomPanelHeight);
    statusArea_->setGeometry(0, topPanelHeight, width(), height() - topPanelHeight - bottomPanelHeight);
}

// The staged executable of the main application takes the place of the old
// one only in a run that holds the maintenance lock and has found what it
// needs: a start that is refused leaves the application folder as it was.
void UpgradeWindow::readyToChange()
{
    swap_ = swapExecutable(db::Settings::applicationFolder());
    if (!swap_.failed())
        return;
    statusArea_->addProblem(swap_.problem);
    repaint_.now();
    emit executableSwapFailed(swap_.problem);
}

bool UpgradeWindow::isRunning() const
{
    return closeGuard_->running();
}

int UpgradeWindow::exitCode() const
{
    if (runFailed_ || (startRefused_ && !runCompleted_))
        return 1;
    if (swap_.failed())
        return runCompleted_ ? kExecutableNotReplaced : 1;
    return runCompleted_ && warnings_.storedValuesChanged() ? kStoredValuesChanged : 0;
}

void UpgradeWindow::startUpgrade()
{
    if (closeGuard_->running() || !continueButton_->isEnabled())
        return;
    closeGuard_->setRunning(true);
    startRefused_ = false;
    const bool completed = desktop::ErrorReporter::instance().guard([this] { runUpgrade(); });
    closeGuard_->setRunning(false);
    runCompleted_ = completed;
    if (startRefused_)
        return;
    // Errors other than the database's do not pass the observer.
    if (!completed && !runFailed_) {
        const QStringList& reported = desktop::ErrorReporter::instance().reported();
        showFailure(reported.isEmpty() ? QString() : reported.last());
    }
    if (completed && !warnings_.lines().isEmpty())
        showServerWarnings();
    emit runFinished(completed);
    if (completed && warnings_.lines().isEmpty())
        close(); // the program's only window: the program ends
}

// The run is complete, but the server changed values on its own: the window
// stays open with the list until the user has read it.
void UpgradeWindow::showServerWarnings()
{
    statusArea_->addProblem(QStringLiteral("Надградбата заврши, но серверот сам ги промени овие зачувани вредности "
                                           "при нивното претворање:\n")
                            + warnings_.lines().join(QLatin1Char('\n')));
    closeGuard_->offerClose(*closeButton_);
    repaint_.now();
}

// The window stays as the run left it, with the error in its middle and a
// way to close it.
void UpgradeWindow::showFailure(const QString& text)
{
    runFailed_ = true;
    if (!text.isEmpty())
        statusArea_->addProblem(text);
    closeGuard_->offerClose(*closeButton_);
    repaint_.now();
}

// The middle of the window follows the run: the database of the current
// pass and a bar over its steps, repainted between the steps at most once
// per frame.
void UpgradeWindow::passStarted(const Pass& pass, int steps)
{
    statusArea_->passStarted(pass.database.name, steps);
    repaint_.now();
}

void UpgradeWindow::stepDone(int, StepOutcome)
{
    statusArea_->stepDone();
    repaint_.betweenStatements();
}

// Before the error handler's message box: the text is in the window by the
// time the box shows, and stays after it closes.
void UpgradeWindow::failed(const db::Error& error)
{
    showFailure(desktop::ErrorReporter::shownText(error.text()));
}

void UpgradeWindow::runUpgrade()
{
    // One maintenance run at a time on the server: the lock is taken before
    // anything else and released after the stamp. A refusal has changed
    // nothing; once its message is read, another click may start the run.
    std::optional<db::MaintenanceLock> lock;
    try {
        lock.emplace(components_->connection1);
    } catch (const db::MaintenanceLock::Refused&) {
        startRefused_ = true;
        throw;
    }

    // A run is started once: neither is enabled again.
    continueButton_->setEnabled(false);
    promptLabel_->setEnabled(false);
    repaint_.now();

    warnings_ = WarningList();
    PassObservers observers(otherObservers_ + QList<PassObserver*>{&warnings_, this});
    UpgradeRun run(components_->resources(), versionLabel_->text(), observers);
    run.run();
    lock->release();
    repaint_.now();
}

} // namespace upgrade
