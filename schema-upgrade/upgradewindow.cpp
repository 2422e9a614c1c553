#include "schema-upgrade/upgradewindow.h"

#include "dbaccess/errorreporter.h"
#include "dbaccess/probes.h"
#include "dbaccess/settings.h"
#include "schema-upgrade/exeswap.h"
#include "schema-upgrade/upgraderun.h"
#include "desktop/repaint.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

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

// A machine without the face falls back to the closest one it has; when
// that one is wider, the text is narrowed to keep the label's size and place.
void keepTextWithinWidth(QLabel* label)
{
    QFont font = label->font();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int needed = QFontMetrics(font).horizontalAdvance(label->text());
        if (needed <= label->width())
            break;
        const int stretch = (font.stretch() > 0 ? font.stretch() : 100) * label->width() / needed;
        font.setStretch(std::max(50, stretch - attempt));
    }
    label->setFont(font);
}

// The window repaints after every step; the steps themselves are not shown.
class RepaintAfterEachStep : public PassObserver {
    void stepDone(int, StepOutcome) override { desktop::repaintBetweenStatements(); }
};

} // namespace

UpgradeWindow::UpgradeWindow(QWidget* parent)
    // Dialog border without caption buttons: no system menu, no close,
    // minimise or maximise box.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("-"));
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(clientWidth, clientHeight);

    panel1_ = new QFrame(this);
    panel1_->setObjectName(QStringLiteral("LMDSimplePanel1"));
    panel1_->setFrameStyle(QFrame::WinPanel | QFrame::Raised);

    label2_ = new QLabel(QStringLiteral("Ќе се инсталира надградбата ... кликни на продолжи"), panel1_);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setGeometry(280, 16, 369, 18);
    label2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label2_->setFont(pixelFont(QStringLiteral("Tahoma"), 15));
    keepTextWithinWidth(label2_);
    QPalette teal = label2_->palette();
    // Teal while enabled; the disabled colours stay, so a disabled label is greyed.
    teal.setColor(QPalette::Active, QPalette::WindowText, QColor(0x00, 0x80, 0x80));
    teal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0x00, 0x80, 0x80));
    label2_->setPalette(teal);

    panel2_ = new QFrame(this);
    panel2_->setObjectName(QStringLiteral("LMDSimplePanel2"));
    panel2_->setFrameStyle(QFrame::WinPanel | QFrame::Raised);

    button_ = new QPushButton(QStringLiteral("продолжи"), panel2_);
    button_->setObjectName(QStringLiteral("LMDSpeedButton1"));
    button_->setGeometry(432, 8, 121, 25);
    button_->setFont(pixelFont(QStringLiteral("Tahoma"), 15, true));
    button_->setAutoDefault(false);

    label1_ = new QLabel(QStringLiteral("22.02.13"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->hide();

    resizeEvent(nullptr);
    if (const QScreen* s = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->geometry()));

    connect(button_, &QPushButton::clicked, this, &UpgradeWindow::continueClicked);

    // The non-visual components. MyConnection1 is connected at load.
    connection1_ = std::make_unique<db::Connection>(QStringLiteral("MyConnection1"),
                                                    db::Settings::connection(QStringLiteral("baza")));
    connection2_ = std::make_unique<db::Connection>(QStringLiteral("MyConnection2"),
                                                    db::Settings::connection(QStringLiteral("test")));
    holders_ = std::make_unique<Holders>(*connection1_);
    holders_->declareStepList();
    ver_ = std::make_unique<db::Query>(*connection2_, QStringLiteral("ver"), QStringLiteral("select ver from ver"));
    baza1Set_ = std::make_unique<db::Query>(*connection1_, QStringLiteral("Baza1Set"),
                                            db::schemaProbe(QStringLiteral("baza1")));
    connection1_->connect();
}

UpgradeWindow::~UpgradeWindow() = default;

void UpgradeWindow::resizeEvent(QResizeEvent*)
{
    // Docked: the top panel to the top edge, the bottom one to the bottom, full width.
    panel1_->setGeometry(0, 0, width(), topPanelHeight);
    panel2_->setGeometry(0, height() - bottomPanelHeight, width(), bottomPanelHeight);
}

void UpgradeWindow::showEvent(QShowEvent* event)
{
    // FormShow: once per start, before the window takes any input.
    if (!shownOnce_) {
        shownOnce_ = true;
        swapExecutable(db::Settings::applicationFolder());
    }
    QWidget::showEvent(event);
}

void UpgradeWindow::closeEvent(QCloseEvent* event)
{
    // While the run goes the window takes no input, a close request included.
    if (running_)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void UpgradeWindow::continueClicked()
{
    if (running_ || !button_->isEnabled())
        return;
    running_ = true;
    const bool completed = db::ErrorReporter::instance().guard([this] { runUpgrade(); });
    running_ = false;
    emit runFinished(completed);
    if (completed)
        close(); // 7. the program's only window: the program ends
}

void UpgradeWindow::runUpgrade()
{
    // 1. Neither is enabled again.
    button_->setEnabled(false);
    label2_->setEnabled(false);
    desktop::repaintBetweenStatements();

    RepaintAfterEachStep repaint;
    UpgradeRun run({*connection1_, *holders_, *ver_, *baza1Set_}, label1_->text(), repaint);
    run.run();
}

} // namespace upgrade
