#include "schema-upgrade/statusarea.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace upgrade {
namespace {

constexpr int kMargin = 24;

} // namespace

StatusArea::StatusArea(QWidget* parent)
    : QWidget(parent), database_(new QLabel(this)), bar_(new QProgressBar(this)), problems_(new QLabel(this))
{
    setObjectName(QStringLiteral("statusArea"));

    database_->setObjectName(QStringLiteral("passDatabase"));
    database_->hide();

    bar_->setObjectName(QStringLiteral("stepBar"));
    bar_->setRange(0, 1);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%v / %m"));
    bar_->hide();

    problems_->setObjectName(QStringLiteral("problems"));
    problems_->setWordWrap(true);
    problems_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An administrator may want to paste the message into a ticket.
    problems_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problems_->setTextFormat(Qt::PlainText);
    QPalette red = problems_->palette();
    red.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    problems_->setPalette(red);
    problems_->hide();
}

void StatusArea::resizeEvent(QResizeEvent*)
{
    const int inner = width() - 2 * kMargin;
    database_->setGeometry(kMargin, kMargin, inner, 20);
    bar_->setGeometry(kMargin, kMargin + 28, inner, 21);
    const int problemsTop = kMargin + 72;
    problems_->setGeometry(kMargin, problemsTop, inner, height() - problemsTop - kMargin);
}

void StatusArea::passStarted(const QString& database, int steps)
{
    database_->setText(QStringLiteral("Надградба на базата %1").arg(database));
    database_->show();
    bar_->setRange(0, steps);
    stepsDone_ = 0;
    bar_->setValue(0);
    bar_->show();
}

void StatusArea::stepDone()
{
    stepsDone_ = std::min(stepsDone_ + 1, bar_->maximum());
}

void StatusArea::showProgress()
{
    bar_->setValue(stepsDone_);
}

void StatusArea::addProblem(const QString& text)
{
    problems_->setText(problems_->text().isEmpty() ? text : problems_->text() + QStringLiteral("\n\n") + text);
    problems_->show();
}

} // namespace upgrade
