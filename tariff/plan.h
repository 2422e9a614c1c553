#pragma once

// The plan of a tariff run: what each database would get, heard from the
// run's own engine (Run::plan) through its observer.

#include "tariff/journal.h"
#include "tariff/program.h"

#include "backup/options.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace tariff {

class PlanAccount : public JournalSink {
public:
    explicit PlanAccount(const Program& program) : program_(program) { }
    // Where the run would write its backups, or why none.
    void setBackupOptions(backup::Options options) { backup_ = std::move(options); }

    void record(const JournalEntry& entry) override;

    // A database would be changed by the run.
    bool pending() const;
    // The run would stop at a database it must not change.
    bool refused() const;
    QStringList text() const;
    QJsonObject json() const;

    static constexpr int kExamples = 5; // the lowest codes of each kind of change are shown

    struct Database {
        QString name;
        QString state;  // "already updated", "would update", "would finish an interrupted pass", "refused"
        QString reason; // refused: why
        ChangeTally counts;
        std::array<QStringList, 5> examples; // by Change
        const QStringList& examplesOf(Change change) const { return examples[static_cast<std::size_t>(change)]; }
        CodeIndex index = CodeIndex::Own; // Temporary or LeftOver: the run adds or finds tarnel_tarifa and drops it
    };
    const QList<Database>& databases() const { return databases_; }

    // The kinds of change the program makes, in the order shown.
    QList<Change> kinds() const;

private:
    void stepDone(const WalkStep& step);
    Database& current(const QString& database);
    QStringList databasesToBackUp() const;

    const Program& program_;
    QList<Database> databases_;
    backup::Options backup_;
};

} // namespace tariff
