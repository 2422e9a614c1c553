#include "tariff/run.h"

#include "dbaccess/error.h"

namespace tariff {
namespace {

const QString kMain = QStringLiteral("baza");
const QString kSecond = QStringLiteral("baza1");

} // namespace

Run::Run(const Program& program, RunObserver& observer, db::Executor& executor)
    : program_(program), observer_(observer), executor_(executor)
{
}

Run::~Run() = default;

Statements& Run::st()
{
    // Created at first use: the connection's settings are read, and the
    // session opens, only when the first statement is about to be sent.
    if (!statements_)
        statements_ = std::make_unique<Statements>(program_);
    return *statements_;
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
    Statements& s = st();
    observer_.passStarted(database);
    if (requiredColumnProbe)
        requireColumn(requiredColumnProbe, database);
    // A pass that failed before adding the marker column leaves its
    // correspondence table behind; without this every later start would
    // fail creating it.
    executor_.execute(s.dropPairs);
    executor_.execute(s.createPairs);
    executor_.execute(s.fillPairs);
    s.pairs.reopen();
    observer_.maximumKnown(s.pairs.rowCount());
    // From here on every start skips this database, finished or not.
    executor_.execute(s.addMarker);
    codeWalk();
    if (s.rates)
        rateWalk();
    supersedeWalk();
}

void Run::requireColumn(db::Query* probe, const QString& database)
{
    probe->reopen();
    if (!probe->present())
        throw db::Error(program_.requiredColumn->message.arg(database));
}

void Run::codeWalk()
{
    Statements& s = st();
    while (!s.pairs.atEnd()) {
        const db::Value newCode = s.pairs.field(program_.newCodeColumn);
        WalkStep step{Walk::Codes, Change::None, newCode, 0};
        s.newCodeRows.bind(0, newCode);
        s.newCodeRows.reopen();
        if (s.newCodeRows.present()) {
            s.markNewCode.bind(0, newCode);
            step.rows = executor_.execute(s.markNewCode);
            step.change = Change::Marked;
        } else {
            s.oldCodeRows.bind(0, s.pairs.field(program_.oldCodeColumn));
            s.oldCodeRows.reopen();
            if (s.oldCodeRows.present()) {
                insertNewCode(newCode);
                step.rows = 1;
                step.change = Change::Inserted;
            }
        }
        s.pairs.next();
        observer_.stepDone(step);
    }
}

// The new code's row, copied from the old code's row that oldCodeRows stands on.
void Run::insertNewCode(const db::Value& newCode)
{
    Statements& s = st();
    db::Command& insert = s.insertNewCode;
    const QString code = newCode.toText();
    insert.bind(0, db::Value::text(code.mid(0, 4)));
    insert.bind(1, db::Value::text(code.mid(4, 2)));
    insert.bind(2, db::Value::text(code.mid(6, 2)));
    insert.bind(3, db::Value::text(code.mid(8, 2)));
    insert.bind(4, insertValue(program_.description));
    insert.bind(5, insertValue(program_.rate));
    insert.bind(6, s.oldCodeRows.field(QStringLiteral("em")));
    insert.bind(7, newCode);
    insert.bind(8, s.oldCodeRows.field(QStringLiteral("ddv")));
    executor_.execute(insert);
}

db::Value Run::insertValue(const Source& source)
{
    switch (source.from) {
    case Source::From::Text:
        return db::Value::text(source.value);
    case Source::From::OldRow:
        return st().oldCodeRows.field(source.value);
    case Source::From::Pair:
        return st().pairs.field(source.value);
    }
    return {};
}

// Every rate-change code present in tarifi gets its new rate on all its
// rows; absent codes are skipped.
void Run::rateWalk()
{
    Statements& s = st();
    Statements::RateStatements& r = *s.rates;
    const RateChanges& texts = *program_.rateChanges;
    executor_.execute(r.createRates);
    executor_.execute(r.fillRates);
    r.rates.reopen();
    while (!r.rates.atEnd()) {
        const db::Value code = r.rates.field(texts.codeColumn);
        WalkStep step{Walk::Rates, Change::None, code, 0};
        s.newCodeRows.bind(0, code);
        s.newCodeRows.reopen();
        if (s.newCodeRows.present()) {
            r.setRate.bind(0, r.rates.field(texts.rateColumn));
            r.setRate.bind(1, code);
            step.rows = executor_.execute(r.setRate);
            step.change = Change::RateChanged;
        }
        r.rates.next();
        observer_.stepDone(step);
    }
}

void Run::supersedeWalk()
{
    Statements& s = st();
    s.pairs.reopen();
    s.pairs.first();
    while (!s.pairs.atEnd()) {
        const db::Value oldCode = s.pairs.field(program_.oldCodeColumn);
        s.supersedeOldCode.bind(0, oldCode);
        const quint64 rows = executor_.execute(s.supersedeOldCode);
        s.pairs.next();
        observer_.stepDone({Walk::Supersede, rows > 0 ? Change::Superseded : Change::None, oldCode, rows});
    }
}

void Run::dropScratchTables()
{
    Statements& s = st();
    executor_.execute(s.dropPairs);
    if (s.rates)
        executor_.execute(s.rates->dropRates);
}

} // namespace tariff
