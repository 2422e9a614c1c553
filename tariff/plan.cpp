/*
 * Builds the plan of a tariff run from the journal entries a planning run records. record opens a
 * new entry whenever the reported database differs from the last one, sets its state, counts each
 * step's change and keeps the lowest example codes for each kind. After the run, pending and
 * refused sum up the states. text and json render the same data as lines for standard output or as
 * one JSON object, both followed by the backup that would be written. The state strings serve both
 * as the stored state and as the words printed.
 */
#include "tariff/plan.h"

#include "backup/plantext.h"

#include <QJsonArray>

#include <algorithm>

namespace tariff {
namespace {

// States are compared by value and printed as they are, so changing one of these texts changes
// both the output and every check against it.
const QString kAlreadyUpdated = QStringLiteral("already updated");
const QString kWouldUpdate = QStringLiteral("would update");
const QString kRefused = QStringLiteral("refused");
const QString kWouldFinish = QStringLiteral("would finish an interrupted pass");

// How the plan names each kind of change: in JSON, and in its text.
struct KindNames {
    Change change;
    const char* json;
    const char* words;
};
// Has no row for Change::None, which stepDone filters out before any name is needed; kinds()
// decides the order shown, not this table.
constexpr KindNames kKindNames[] = {
    {Change::Inserted, "inserted", "codes inserted"},
    {Change::Marked, "marked", "marked"},
    {Change::Superseded, "superseded", "superseded"},
    {Change::RateChanged, "ratesChanged", "rates changed"},
};

const KindNames& namesOf(Change change)
{
    for (const KindNames& k : kKindNames)
        if (k.change == change)
            return k;
    Q_UNREACHABLE();
}

QLatin1String kindName(Change change)
{
    return QLatin1String(namesOf(change).json);
}

QLatin1String kindWords(Change change)
{
    return QLatin1String(namesOf(change).words);
}

} // namespace

// RateChanged is listed only for a program with rate changes, so a program without them shows no
// rates count at all rather than a zero.
QList<Change> PlanAccount::kinds() const
{
    QList<Change> out{Change::Inserted, Change::Marked, Change::Superseded};
    if (program_.rateChanges)
        out << Change::RateChanged;
    return out;
}

// A new entry starts as "would update" whenever the named database is not the last one recorded.
// For example, PassStarted and then PassFinished for baza touch one entry.
PlanAccount::Database& PlanAccount::current(const QString& database)
{
    if (databases_.isEmpty() || databases_.last().name != database)
        databases_.append({database, kWouldUpdate});
    return databases_.last();
}

void PlanAccount::record(const JournalEntry& entry)
{
    // CodesIndexed and steps go to the last entry, so they rely on an earlier entry having opened
    // one for the current database.
    std::visit(maintenance::Handle{
                   [this](const entry::PassStarted& e) { current(e.database); },
                   [this](const entry::PassRefused& e) {
                       // current() opens the entry when the refused database has none yet.
                       Database& d = current(e.database);
                       d.state = kRefused;
                       d.reason = e.reason;
                   },
                   [this](const entry::CodesIndexed& e) { databases_.last().index = e.index; },
                   [this](const WalkStep& step) { stepDone(step); },
                   [this](const entry::PassFinished& e) {
                       // Updated leaves the state as it was, so a plain pass stays "would update".
                       Database& d = current(e.database);
                       if (e.outcome == PassOutcome::AlreadyUpdated)
                           d.state = kAlreadyUpdated;
                       else if (e.outcome == PassOutcome::Resumed)
                           d.state = kWouldFinish;
                   },
               },
               entry);
}

void PlanAccount::stepDone(const WalkStep& step)
{
    // Rows that found nothing are neither counted nor kept as examples.
    if (step.change == Change::None)
        return;
    Database& d = databases_.last();
    d.counts.count(step.change);
    // The lowest codes: the server's order among correspondence rows with
    // equal old codes is its own, so the order of the walk would not do.
    QStringList& examples = d.examples[static_cast<std::size_t>(step.change)];
    const QString code = step.code.toText();
    // Examples stay sorted ascending as text, so lower_bound finds both where the code belongs and
    // whether it is already there.
    const auto at = std::lower_bound(examples.begin(), examples.end(), code);
    // Inserts only if the code lands within the first kExamples places and is not a duplicate.
    // With kExamples 5 and five codes held, a code below the highest goes in at its place, making
    // six.
    if (at - examples.begin() < kExamples && (at == examples.end() || *at != code))
        examples.insert(at, code);
    // Drops the highest code again, so the list holds at most kExamples codes.
    if (examples.size() > kExamples)
        examples.removeLast();
}

// Refused databases count as pending too; with no databases recorded the result is false.
bool PlanAccount::pending() const
{
    for (const Database& d : databases_)
        if (d.state != kAlreadyUpdated)
            return true;
    return false;
}

bool PlanAccount::refused() const
{
    for (const Database& d : databases_)
        if (d.state == kRefused)
            return true;
    return false;
}

// Gives one line per database, with its details indented by two spaces, then the backup line and a
// closing verdict.
QStringList PlanAccount::text() const
{
    QStringList out;
    for (const Database& d : databases_) {
        if (d.state == kRefused) {
            // A refused database shows the program's advice and, indented below it, the reason the
            // run gave.
            out << QStringLiteral("%1: refused: %2").arg(d.name, program_.requiredColumn->advice);
            out << QStringLiteral("  %1").arg(d.reason);
            continue;
        }
        if (d.state == kAlreadyUpdated) {
            out << QStringLiteral("%1: %2").arg(d.name, d.state);
            continue;
        }
        QStringList counts;
        for (const Change k : kinds())
            counts << QStringLiteral("%1 %2").arg(d.counts[k]).arg(kindWords(k));
        out << QStringLiteral("%1: %2: %3").arg(d.name, d.state, counts.join(QStringLiteral(", ")));
        // Example lines appear only for kinds with at least one example code.
        for (const Change k : kinds())
            if (!d.examplesOf(k).isEmpty())
                out << QStringLiteral("  %1, e.g. %2").arg(kindWords(k), d.examplesOf(k).join(QStringLiteral(", ")));
        // A database with its own index gets no index line.
        if (d.index == CodeIndex::Temporary)
            out << QStringLiteral("  temporary index: would add %1 on tarifi (tarifa) for the walks and drop it at "
                                  "the end")
                       .arg(kCodeIndex);
        else if (d.index == CodeIndex::LeftOver)
            out << QStringLiteral("  temporary index: would use %1, left by the cut pass, and drop it at the end")
                       .arg(kCodeIndex);
    }
    // Only the databases that would be changed are named in the backup line; the list is empty
    // when any database is refused.
    out << backup::planLine(backup_, databasesToBackUp(), QStringLiteral("each just before its pass changes it"));
    // Refusal is checked first because a refused database also makes pending() true.
    if (refused())
        out << QStringLiteral("refused: the run would stop without changing that database");
    else if (pending())
        out << QStringLiteral("work pending: the run would update the databases above");
    else
        out << QStringLiteral("nothing to do: every database was already updated");
    return out;
}

// Mirrors text(): the same states, counts and examples, keyed by the JSON names in kKindNames.
QJsonObject PlanAccount::json() const
{
    QJsonArray databases;
    for (const Database& d : databases_) {
        QJsonObject o{{QStringLiteral("database"), d.name}, {QStringLiteral("state"), d.state}};
        if (d.state == kRefused) {
            o.insert(QStringLiteral("advice"), program_.requiredColumn->advice);
            o.insert(QStringLiteral("reason"), d.reason);
        }
        // Counts, examples and index are given only for a database that would be updated or
        // finished.
        if (d.state != kRefused && d.state != kAlreadyUpdated) {
            QJsonObject counts, examples;
            for (const Change k : kinds()) {
                counts.insert(kindName(k), d.counts[k]);
                examples.insert(kindName(k), QJsonArray::fromStringList(d.examplesOf(k)));
            }
            o.insert(QStringLiteral("counts"), counts);
            o.insert(QStringLiteral("examples"), examples);
            // Null when tarifi has its own index. Otherwise add says whether the run would create
            // the index (false for a left-over one), and drop is always true.
            o.insert(QStringLiteral("temporaryIndex"),
                     d.index == CodeIndex::Own ? QJsonValue()
                                               : QJsonObject{{QStringLiteral("name"), kCodeIndex},
                                                             {QStringLiteral("add"), d.index == CodeIndex::Temporary},
                                                             {QStringLiteral("drop"), true}});
        }
        databases.append(o);
    }
    return {{QStringLiteral("program"), program_.name},
            {QStringLiteral("pending"), pending()},
            {QStringLiteral("refused"), refused()},
            {QStringLiteral("databases"), databases},
            {QStringLiteral("backup"), backup::planJson(backup_, databasesToBackUp())}};
}

// The databases a run would change, so back up: those it would update or
// finish (a refused start changes none).
QStringList PlanAccount::databasesToBackUp() const
{
    QStringList out;
    // A refusal means the run would stop before any change, so nothing needs backing up.
    if (refused())
        return out;
    for (const Database& d : databases_)
        if (d.state != kAlreadyUpdated)
            out << d.name;
    return out;
}

} // namespace tariff
