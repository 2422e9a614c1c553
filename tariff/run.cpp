#include "tariff/run.h"

#include "tariff/tarifi.h"

#include "dbaccess/error.h"
#include "dbaccess/maintenancelock.h"

#include <optional>

namespace tariff {
namespace {

const QString kMain = QStringLiteral("baza");
const QString kSecond = QStringLiteral("baza1");

} // namespace

Run::Run(const Program& program, RunObserver& observer, db::Executor& executor)
    : Run(
        program, observer,
        [&program, &executor](Statements& s) { return std::make_unique<Tarifi>(program, s, executor); }, Mode::Run)
{
}

Run::Run(const Program& program, RunObserver& observer, MakeTarifi makeTarifi, Mode mode)
    : program_(program), observer_(observer), makeTarifi_(std::move(makeTarifi)), mode_(mode)
{
}

std::unique_ptr<Run> Run::plan(const Program& program, RunObserver& observer)
{
    return std::unique_ptr<Run>(new Run(
        program, observer, [&program](Statements& s) { return std::make_unique<PlannedTarifi>(program, s); },
        Mode::Plan));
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

template <class Work> void Run::asMaintenanceRun(Work&& work)
{
    try {
        // A plan changes nothing and takes no lock.
        std::optional<db::MaintenanceLock> lock;
        if (mode_ == Mode::Run)
            lock.emplace(st().connection);
        work();
        if (lock)
            lock->release();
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
    asMaintenanceRun([this] { runMainPass(); });
}

void Run::secondPass()
{
    asMaintenanceRun([this] { runSecondPass(); });
}

void Run::supersedeMarking()
{
    asMaintenanceRun([this] { supersedeWalk(); });
}

void Run::runMainPass()
{
    Statements& s = st();
    s.secondDatabaseProbe.open();
    databases_ = s.secondDatabaseProbe.present() ? 2 : 1;
    observer_.databasesFound(databases_);

    s.markerProbeMain.reopen();
    if (!s.markerProbeMain.present()) {
        updateDatabase(s.requiredColumn ? &s.requiredColumn->main : nullptr, s.codeIndexMain, kMain);
        observer_.passFinished(kMain, PassOutcome::Updated);
    } else if (passWasCut(s.scratchProbeMain, s.rates ? &s.rates->scratchProbeMain : nullptr)) {
        resumeDatabase(s.codeIndexMain, kMain);
        observer_.passFinished(kMain, PassOutcome::Resumed);
    } else {
        observer_.passFinished(kMain, PassOutcome::AlreadyUpdated);
    }
    // Also when baza was updated before: removes what a pass that failed
    // before adding the marker column left. Only after the probe above,
    // which reads a leftover table as a cut pass.
    dropScratchTables();

    if (databases_ != 2) {
        observer_.finished();
        return;
    }
    s.markerProbeSecond.reopen();
    if (!s.markerProbeSecond.present()) {
        runSecondPass();
        return;
    }
    if (passWasCut(s.scratchProbeSecond, s.rates ? &s.rates->scratchProbeSecond : nullptr)) {
        runSecondPass(Marker::AlreadyThere);
        return;
    }
    observer_.passFinished(kSecond, PassOutcome::AlreadyUpdated);
    observer_.finished();
}

void Run::runSecondPass(Marker marker)
{
    Statements& s = st();
    s.connection.switchDatabase(kSecond);
    if (marker == Marker::Add)
        updateDatabase(s.requiredColumn ? &s.requiredColumn->second : nullptr, s.codeIndexSecond, kSecond);
    else
        resumeDatabase(s.codeIndexSecond, kSecond);
    dropScratchTables();
    observer_.passFinished(kSecond, marker == Marker::Add ? PassOutcome::Updated : PassOutcome::Resumed);
    observer_.finished();
}

// In a database with the marker column: is a scratch table of the pass
// still there? The probes name the database, whatever the current one is.
bool Run::passWasCut(db::Query& pairsProbe, db::Query* ratesProbe)
{
    pairsProbe.reopen();
    if (pairsProbe.present())
        return true;
    if (!ratesProbe)
        return false;
    ratesProbe->reopen();
    return ratesProbe->present();
}

void Run::updateDatabase(db::Query* requiredColumnProbe, db::Query& codeIndexProbe, const QString& database)
{
    observer_.passStarted(database);
    if (requiredColumnProbe)
        requireColumn(requiredColumnProbe, database);
    runPass(Marker::Add, codeIndexProbe);
}

// The pass again, from its leading drop, over a database whose pass was
// cut: the code walk goes on after the rows the cut pass completed, and the
// markings and rates only set values, so the result is that of an
// uninterrupted pass.
void Run::resumeDatabase(db::Query& codeIndexProbe, const QString& database)
{
    observer_.passStarted(database);
    runPass(Marker::AlreadyThere, codeIndexProbe);
}

void Run::runPass(Marker marker, db::Query& codeIndexProbe)
{
    const DataRows pairs = tarifi().loadPairs();
    // A cut pass may have left the rate-change table as well, which the
    // rate pass creates anew.
    if (marker == Marker::AlreadyThere && program_.rateChanges)
        tarifi().dropRates();
    const CodeIndex index = indexCodes(codeIndexProbe);
    // From here on every start finds the marker column; until the scratch
    // tables are dropped at the end, it also finds the pass unfinished.
    int from = 0;
    if (marker == Marker::Add)
        tarifi().addMarker();
    else
        from = completedPairs(pairs);
    observer_.maximumKnown(pairs.size() - from);
    codeWalk(pairs, from);
    if (program_.rateChanges)
        rateWalk();
    supersedeWalk();
    // Before the scratch tables go: until they do, a cut here is found as
    // a cut pass, whose next run finds the index left over and drops it.
    if (index != CodeIndex::Own)
        tarifi().dropCodeIndex();
}

// Every walk looks codes up by tarifa: without an index on it, each lookup
// would read the whole table. One of tarifi's own is used as it is; else
// the pass adds its own for the time of the pass (or finds the one a cut
// pass left).
CodeIndex Run::indexCodes(db::Query& probe)
{
    probe.reopen();
    const int name = probe.columnIndex(QStringLiteral("index_name"));
    bool own = false;
    bool leftOver = false;
    for (int r = 0; r < probe.rowCount(); ++r)
        (probe.value(r, name).toText() == kCodeIndex ? leftOver : own) = true;
    const CodeIndex index = leftOver ? CodeIndex::LeftOver : own ? CodeIndex::Own : CodeIndex::Temporary;
    if (index == CodeIndex::Temporary)
        tarifi().addCodeIndex();
    observer_.codeIndex(index);
    return index;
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

// The correspondence rows a cut pass walked, as far as the marks it left
// tell (see tariff::completedPairs).
int Run::completedPairs(const DataRows& pairs)
{
    Tarifi& t = tarifi();
    return tariff::completedPairs(program_, pairs, t.readWalked(),
                                  [&t](const QString& code) { return t.hasOldCode(db::Value::text(code)); });
}

// Each new code present in tarifi is marked; a missing one is inserted,
// copied from its old code's row, when the old code is there.
void Run::codeWalk(const DataRows& pairs, int from)
{
    Tarifi& t = tarifi();
    for (int i = from; i < pairs.size(); ++i) {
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
