#include "tariff/run.h"

#include "tariff/tarifi.h"

#include "dbaccess/error.h"
#include "dbaccess/maintenancelock.h"
#include "dbaccess/preflight.h"

#include <optional>

namespace tariff {
Run::Run(const Program& program, const Journal& journal, db::Executor& executor)
    : Run(
        program, journal,
        [this, &program](Statements& s) { return std::make_unique<Tarifi>(program, s, *warningReader_); }, Mode::Run)
{
    warningReader_ = std::make_unique<db::WarningReadingExecutor>(executor, [this](const QList<db::ServerWarning>& w) {
        journal_.record(entry::ServerWarnings{database_, w});
    });
}

Run::Run(const Program& program, const Journal& journal, MakeTarifi makeTarifi, Mode mode)
    : program_(program), journal_(journal), makeTarifi_(std::move(makeTarifi)), mode_(mode)
{
}

std::unique_ptr<Run> Run::plan(const Program& program, const Journal& journal)
{
    return std::unique_ptr<Run>(new Run(
        program, journal, [&program](Statements& s) { return std::make_unique<PlannedTarifi>(program, s); },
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
        journal_.record(entry::Failed{error});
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

namespace {

// What a pass needs of the server and the account: tarifi a table it can
// add a column and an index to, and the scratch tables it makes and drops.
const db::ServerNeeds& serverNeeds()
{
    static const db::ServerNeeds needs = [] {
        const QStringList rights{QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                 QStringLiteral("CREATE"), QStringLiteral("DROP"),   QStringLiteral("ALTER"),
                                 QStringLiteral("INDEX")};
        db::ServerNeeds n;
        for (const db::CompanyDatabase* d : {&db::kMainDatabase, &db::kSecondDatabase}) {
            n.privileges.append({d->name, rights});
            n.baseTables.append(d->name + QStringLiteral(".tarifi"));
        }
        return n;
    }();
    return needs;
}

} // namespace

void Run::runMainPass()
{
    Statements& s = st();
    db::checkBeforeFirstChange(s.connection, serverNeeds());
    s.secondDatabaseProbe.open();
    databases_ = s.secondDatabaseProbe.present() ? 2 : 1;
    journal_.record(entry::DatabasesFound{databases_});

    const PassOutcome main = outcomeFound(s.main);
    if (main != PassOutcome::AlreadyUpdated)
        passOver(s.main, main);
    journal_.record(entry::PassFinished{s.main.database.name, main});
    // Also when baza was updated before: removes what a pass that failed
    // before adding the marker column left. Only after the probes above,
    // which read a leftover table as a cut pass.
    dropScratchTables();

    if (databases_ != 2) {
        journal_.record(entry::Finished{});
        return;
    }
    const PassOutcome second = outcomeFound(s.second);
    if (second != PassOutcome::AlreadyUpdated) {
        runSecondPass(second);
        return;
    }
    journal_.record(entry::PassFinished{s.second.database.name, second});
    journal_.record(entry::Finished{});
}

void Run::runSecondPass(PassOutcome outcome)
{
    Statements& s = st();
    s.connection.switchDatabase(s.second.database.name);
    passOver(s.second, outcome);
    dropScratchTables();
    journal_.record(entry::PassFinished{s.second.database.name, outcome});
    journal_.record(entry::Finished{});
}

// What a pass over the database would be: none when it has the marker
// column and no scratch table of the pass (a pass that completes drops
// them), the rest of a cut pass when it has both, else the whole pass.
PassOutcome Run::outcomeFound(Statements::DatabaseProbes& probes)
{
    probes.marker.reopen();
    if (!probes.marker.present())
        return PassOutcome::Updated;
    probes.scratch.reopen();
    if (probes.scratch.present())
        return PassOutcome::Resumed;
    if (probes.scratchRates) {
        probes.scratchRates->reopen();
        if (probes.scratchRates->present())
            return PassOutcome::Resumed;
    }
    return PassOutcome::AlreadyUpdated;
}

// The whole pass, or the rest of a cut one: run again from its leading
// drop, its code walk going on after the rows the cut pass completed, and
// the markings and rates only set values, so the result is that of an
// uninterrupted pass.
void Run::passOver(Statements::DatabaseProbes& probes, PassOutcome outcome)
{
    const QString& database = probes.database.name;
    database_ = database;
    journal_.record(entry::PassStarted{database});
    if (outcome == PassOutcome::Updated && probes.requiredColumn)
        requireColumn(*probes.requiredColumn, database);
    if (backup_ && mode_ == Mode::Run)
        backup_->write({database}, [this](const backup::Report& report) { journal_.record(entry::Backup{report}); });
    runPass(outcome == PassOutcome::Updated ? Marker::Add : Marker::AlreadyThere, probes.codeIndex);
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
    journal_.record(entry::WalkLength{pairs.size() - from});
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
    journal_.record(entry::CodesIndexed{index});
    return index;
}

void Run::requireColumn(db::Query& probe, const QString& database)
{
    probe.reopen();
    if (!probe.present()) {
        const QString reason = program_.requiredColumn->message.arg(database);
        journal_.record(entry::PassRefused{database, reason});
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
        journal_.record(step);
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
        journal_.record(step);
    }
}

void Run::supersedeWalk()
{
    Tarifi& t = tarifi();
    const DataRows pairs = t.readPairsAgain();
    for (int i = 0; i < pairs.size(); ++i) {
        const db::Value oldCode = pairs.field(i, program_.oldCodeColumn);
        const quint64 rows = t.supersede(oldCode);
        journal_.record(WalkStep{Walk::Supersede, rows > 0 ? Change::Superseded : Change::None, oldCode, rows});
    }
}

void Run::dropScratchTables()
{
    tarifi().dropScratchTables();
}

} // namespace tariff
