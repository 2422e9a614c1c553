#include "tariff/run.h"

#include "tariff/tarifi.h"

#include "dbaccess/error.h"

namespace tariff {
namespace {

const QString kMain = QStringLiteral("baza");
const QString kSecond = QStringLiteral("baza1");

} // namespace

Run::Run(const Program& program, RunObserver& observer, db::Executor& executor)
    : Run(program, observer, [&program, &executor](Statements& s) {
        return std::make_unique<Tarifi>(program, s, executor);
    })
{
}

Run::Run(const Program& program, RunObserver& observer, MakeTarifi makeTarifi)
    : program_(program), observer_(observer), makeTarifi_(std::move(makeTarifi))
{
}

std::unique_ptr<Run> Run::plan(const Program& program, RunObserver& observer)
{
    return std::unique_ptr<Run>(new Run(program, observer, [&program](Statements& s) {
        return std::make_unique<PlannedTarifi>(program, s);
    }));
}

Run::~Run() = default;

Statements& Run::st()
{
    // Created at first use: the connection's settings are read, and the
    // session opens, only when the first statement is about to be sent.
    if (!statements_) {
        statements_ = std::make_unique<Statements>(program_);
        tarifi_ = makeTarifi_(*statements_);
    }
    return *statements_;
}

Tarifi& Run::tarifi()
{
    st();
    return *tarifi_;
}

template <class Work>
void Run::reportingFailure(Work&& work)
{
    try {
        work();
    } catch (const db::Error& error) {
        observer_.failed(error);
        throw;
    }
}

void Run::connect()
{
    st().connection.connect();
}

void Run::mainPass()
{
    reportingFailure([this] { runMainPass(); });
}

void Run::secondPass()
{
    reportingFailure([this] { runSecondPass(); });
}

void Run::supersedeMarking()
{
    reportingFailure([this] { supersedeWalk(); });
}

void Run::runMainPass()
{
    Statements& s = st();
    s.secondDatabaseProbe.open();
    databases_ = s.secondDatabaseProbe.present() ? 2 : 1;
    observer_.databasesFound(databases_);

    s.markerProbeMain.reopen();
    if (!s.markerProbeMain.present()) {
        updateDatabase(s.requiredColumn ? &s.requiredColumn->main : nullptr, kMain);
        observer_.passFinished(kMain, PassOutcome::Updated);
    } else {
        observer_.passFinished(kMain, PassOutcome::AlreadyUpdated);
    }
    // Also when baza was updated before: removes what a failed pass left.
    dropScratchTables();

    if (databases_ != 2) {
        observer_.finished();
        return;
    }
    s.markerProbeSecond.reopen();
    if (s.markerProbeSecond.present()) {
        observer_.passFinished(kSecond, PassOutcome::AlreadyUpdated);
        observer_.finished();
        return;
    }
    runSecondPass();
}

void Run::runSecondPass()
{
    Statements& s = st();
    s.connection.switchDatabase(kSecond);
    updateDatabase(s.requiredColumn ? &s.requiredColumn->second : nullptr, kSecond);
    dropScratchTables();
    observer_.passFinished(kSecond, PassOutcome::Updated);
    observer_.finished();
}

void Run::updateDatabase(db::Query* requiredColumnProbe, const QString& database)
{
    observer_.passStarted(database);
    if (requiredColumnProbe)
        requireColumn(requiredColumnProbe, database);
    const DataRows pairs = tarifi().loadPairs();
    observer_.maximumKnown(pairs.size());
    // From here on every start skips this database, finished or not.
    tarifi().addMarker();
    codeWalk(pairs);
    if (program_.rateChanges)
        rateWalk();
    supersedeWalk();
}

void Run::requireColumn(db::Query* probe, const QString& database)
{
    probe->reopen();
    if (!probe->present()) {
        const QString reason = program_.requiredColumn->message.arg(database);
        observer_.passRefused(database, reason);
        throw db::Error(reason);
    }
}

// Each new code present in tarifi is marked; a missing one is inserted,
// copied from its old code's row, when the old code is there.
void Run::codeWalk(const DataRows& pairs)
{
    Tarifi& t = tarifi();
    for (int i = 0; i < pairs.size(); ++i) {
        const db::Value newCode = pairs.field(i, program_.newCodeColumn);
        WalkStep step{Walk::Codes, Change::None, newCode, 0};
        if (t.hasCode(newCode)) {
            step.rows = t.mark(newCode);
            step.change = Change::Marked;
        } else if (t.hasOldCode(pairs.field(i, program_.oldCodeColumn))) {
            t.insert(newCode, pairs, i);
            step.rows = 1;
            step.change = Change::Inserted;
        }
        observer_.stepDone(step);
    }
}

// Every rate-change code present in tarifi gets its new rate on all its
// rows; absent codes are skipped.
void Run::rateWalk()
{
    Tarifi& t = tarifi();
    const RateChanges& texts = *program_.rateChanges;
    const DataRows rates = t.loadRates();
    for (int i = 0; i < rates.size(); ++i) {
        const db::Value code = rates.field(i, texts.codeColumn);
        WalkStep step{Walk::Rates, Change::None, code, 0};
        if (t.hasCode(code)) {
            step.rows = t.setRate(code, rates.field(i, texts.rateColumn));
            step.change = Change::RateChanged;
        }
        observer_.stepDone(step);
    }
}

void Run::supersedeWalk()
{
    Tarifi& t = tarifi();
    const DataRows pairs = t.readPairsAgain();
    for (int i = 0; i < pairs.size(); ++i) {
        const db::Value oldCode = pairs.field(i, program_.oldCodeColumn);
        const quint64 rows = t.supersede(oldCode);
        observer_.stepDone({Walk::Supersede, rows > 0 ? Change::Superseded : Change::None, oldCode, rows});
    }
}

void Run::dropScratchTables()
{
    tarifi().dropScratchTables();
}

} // namespace tariff
