#pragma once

// The plan of a tariff run: what each database would get, heard from the
// run's own engine (Run::plan) through its observer.

#include "tariff/observer.h"

#include "backup/options.h"
#include "tariff/program.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace tariff {

class PlanAccount : public RunObserver {
public:
    explicit PlanAccount(const Program& program) : program_(program) { }
    // Where the run would write its backups, or why none.
    void setBackupOptions(backup::Options options) { backup_ = std::move(options); }

    void passStarted(const QString& database) override;
    void passRefused(const QString& database, const QString& reason) override;
    void codeIndex(CodeIndex index) override;
    void stepDone(const WalkStep& step) override;
    void passFinished(const QString& database, PassOutcome outcome) override;

    // A database would be changed by the run.
    bool pending() const;
    // The run would stop at a database it must not change.
    bool refused() const;
    QStringList text() const;
    QJsonObject json() const;

    // The counts of each kind of change, in the order shown.
    enum Kind { Inserted, Marked, Superseded, RatesChanged, Kinds };
    static constexpr int kExamples = 5; // the lowest codes of each kind are shown

    struct Database {
        QString name;
        QString state;  // "already updated", "would update", "would finish an interrupted pass", "refused"
        QString reason; // refused: why
        int counts[Kinds] = {};
        QStringList examples[Kinds];
        CodeIndex index = CodeIndex::Own; // Temporary or LeftOver: the run adds or finds tarnel_tarifa and drops it
    };
    const QList<Database>& databases() const { return databases_; }

private:
    QList<Kind> kinds() const;
    Database& current(const QString& database);

    QStringList databasesToBackUp() const;

    const Program& program_;
    QList<Database> databases_;
    backup::Options backup_;
};

} // namespace tariff
