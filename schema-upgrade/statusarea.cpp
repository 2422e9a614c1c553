/*
 * Displays upgrade progress in one widget holding a pass heading, a step progress bar, the backup
 * lines and an error text. All four children start hidden and are placed by hand in resizeEvent.
 * passStarted resets the count. stepDone only advances a counter, so the bar changes only when
 * showProgress is called. showBackup keeps one running line per dump, and addProblem accumulates
 * errors separated by blank lines.
 */
#include "schema-upgrade/statusarea.h"

#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include <algorithm>

namespace upgrade {
namespace {

constexpr int kMargin = 24;
// Room for the backups of three databases.
constexpr int kBackupHeight = 54;

} // namespace

StatusArea::StatusArea(QWidget* parent)
    : QWidget(parent),
      database_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      problems_(new QLabel(this)),
      backup_(new QLabel(this))
{
    setObjectName(QStringLiteral("statusArea"));

    database_->setObjectName(QStringLiteral("passDatabase"));
    database_->hide();

    bar_->setObjectName(QStringLiteral("stepBar"));
    // A range of 0..1 keeps the bar valid before any pass has started. "%v / %m" shows steps done
    // against the total.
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

    backup_->setObjectName(QStringLiteral("backup"));
    backup_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    backup_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    backup_->setTextFormat(Qt::PlainText);
    backup_->hide();
}

void StatusArea::resizeEvent(QResizeEvent*)
{
    // Children are stacked at fixed offsets from the 24-pixel margin: heading at 24, bar at 52,
    // backup at 88 for 54 pixels. The problems text starts at 150, leaving an 8-pixel gap below
    // the backup, and fills the rest less the bottom margin.
    const int inner = width() - 2 * kMargin;
    database_->setGeometry(kMargin, kMargin, inner, 20);
    bar_->setGeometry(kMargin, kMargin + 28, inner, 21);
    backup_->setGeometry(kMargin, kMargin + 64, inner, kBackupHeight);
    const int problemsTop = kMargin + 72 + kBackupHeight;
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
    // The count is capped at the bar's maximum, so reports beyond the pass's step count keep the
    // bar full.
    stepsDone_ = std::min(stepsDone_ + 1, bar_->maximum());
}

void StatusArea::showProgress()
{
    bar_->setValue(stepsDone_);
}

void StatusArea::showBackup(const backup::Report& report)
{
    QString line;
    switch (report.stage) {
    case backup::Report::Stage::Skipped:
        line = QStringLiteral("Без резервна копија (%1)").arg(report.reason);
        break;
    case backup::Report::Stage::Writing:
        line = QStringLiteral("Резервна копија на %1 се запишува во %2 ...")
                   .arg(report.database, QDir::toNativeSeparators(report.path));
        break;
    case backup::Report::Stage::Written:
        line = QStringLiteral("Резервна копија на %1: %2 (%3)")
                   .arg(report.database, QDir::toNativeSeparators(report.path),
                        QLocale::c().formattedDataSize(report.bytes));
        break;
    case backup::Report::Stage::Failed:
        line = QStringLiteral("Резервна копија на %1 не е запишана").arg(report.database);
        break;
    }
    // The end of a dump takes the place of its "being written" line.
    const QString prefix = QStringLiteral("Резервна копија на %1").arg(report.database);
    // A Writing report always adds a line. A later report for a database replaces the last line
    // only when that line starts with the same database prefix, so one dump ends up as a single
    // line.
    if (!backupLines_.isEmpty() && report.stage != backup::Report::Stage::Writing
        && backupLines_.last().startsWith(prefix))
        backupLines_.last() = line;
    else
        backupLines_ << line;
    backup_->setText(backupLines_.join(QLatin1Char('\n')));
    backup_->show();
}

void StatusArea::addProblem(const QString& text)
{
    // Problems accumulate rather than replace, each separated from the last by a blank line.
    problems_->setText(problems_->text().isEmpty() ? text : problems_->text() + QStringLiteral("\n\n") + text);
    problems_->show();
}

} // namespace upgrade
