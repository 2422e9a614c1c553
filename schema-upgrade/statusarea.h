#pragma once

#include "backup/report.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace upgrade {

// The middle of the upgrade window, between its two panels: the database
// the current pass works on with a bar over that pass's steps, and below
// them what went wrong (an executable that was not replaced, the error that
// stopped the run), which stays until the window closes. Empty until there
// is something to show.
class StatusArea : public QWidget {
    Q_OBJECT
public:
    explicit StatusArea(QWidget* parent = nullptr);

    // A pass over `database` begins; it has `steps` steps.
    void passStarted(const QString& database, int steps);
    // One more step of the current pass is done; the bar shows it at the
    // next showProgress().
    void stepDone();
    // Brings the bar up to the steps done.
    void showProgress();
    // The backup of a database: being written, written, or none.
    void showBackup(const backup::Report& report);
    // Adds a paragraph to the problems shown.
    void addProblem(const QString& text);

    QLabel* databaseLabel() const { return database_; }
    QProgressBar* stepBar() const { return bar_; }
    QLabel* problemsLabel() const { return problems_; }
    QLabel* backupLabel() const { return backup_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* database_;
    QProgressBar* bar_;
    QLabel* problems_;
    QLabel* backup_;
    QStringList backupLines_; // one per database, in the order written
    int stepsDone_ = 0;
};

} // namespace upgrade
