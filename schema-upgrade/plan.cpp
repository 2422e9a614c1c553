/*
 * Builds an upgrade plan by running the real upgrade with a PlanRecorder, which is both the
 * journal's only sink and the run's executor. Each command the run would send is written down as
 * its name and rendered text, not sent. The run's journal entries are folded into an UpgradePlan:
 * a started pass opens a PlannedPass, action checks and foreseen data changes are held until the
 * step's StepDone closes it, and the version entries and Finished fill in the stamp. Statements
 * are credited to whichever step ends next, so entries must arrive in run order. text() and json()
 * render the same plan as lines and as an object, and pending() decides whether work remains.
 */
#include "schema-upgrade/plan.h"

#include "backup/plantext.h"
#include "schema-upgrade/backupstep.h"

#include <QJsonArray>

namespace upgrade {
namespace {

// everyStart is tested before the outcome, so unconditional and loop steps read "every start"
// whatever the runner returned. InPlace, and any value outside the enum, fall through to "in
// place".
QString verdict(const PlannedStep& s)
{
    if (s.everyStart())
        return QStringLiteral("every start");
    switch (s.outcome) {
    case StepOutcome::Acted:
        return QStringLiteral("acts");
    case StepOutcome::Completed:
        return QStringLiteral("completes");
    case StepOutcome::InPlace:
        break;
    }
    return QStringLiteral("in place");
}

// A null result means the step has no guard; json() writes a null "guard" for it.
const char* guardKind(StepKind kind)
{
    switch (kind) {
    case StepKind::Unconditional:
        return nullptr;
    case StepKind::ColumnProbe:
        return "column";
    case StepKind::TableProbe:
        return "table";
    case StepKind::RowCheck:
        return "row";
    case StepKind::Loop:
        return "loop";
    }
    return nullptr;
}

// What a guard found, in words.
QString finding(StepKind kind, const QString& holder, const char* table, const char* column, bool present)
{
    // For a loop, `present` is ignored: the text names only the query whose rows are walked. An
    // unconditional step gets an empty finding, which leaves trailing padding that text() trims.
    switch (kind) {
    case StepKind::Unconditional:
        return {};
    case StepKind::ColumnProbe:
        return QStringLiteral("%1: %2 %3.%4")
            .arg(holder, present ? QStringLiteral("column") : QStringLiteral("no column"), QString::fromLatin1(table),
                 QString::fromLatin1(column));
    case StepKind::TableProbe:
        return QStringLiteral("%1: %2 %3")
            .arg(holder, present ? QStringLiteral("table") : QStringLiteral("no table"), QString::fromLatin1(table));
    case StepKind::RowCheck:
        return QStringLiteral("%1: %2").arg(holder, present ? QStringLiteral("a row") : QStringLiteral("no row"));
    case StepKind::Loop:
        return QStringLiteral("over the rows of %1").arg(holder);
    }
    return {};
}

// The step's guard counts as having found something whenever the outcome is not Acted, because
// Completed and InPlace both mean the first action's effect was in place.
QString guardFinding(const PlannedStep& s, const Pass& pass)
{
    const Step& st = step(s.number);
    return finding(st.kind, holderName(st.guard.holder, pass), st.table, st.column, s.firstInPlace());
}

// A guard that the version stamp stands for is not read; this is what
// decides it instead.
const QString kStampHolder = QStringLiteral("ver");
// Only json() uses this text, as the guard of a stamp-decided action. The runner reads no query
// here; it relies on the flag set by setVersionStamped.
const QString kStampText = QStringLiteral("select ver from ver");

// An action that does not act found its effect present, so `present` is `!a.acts`. A stamp-decided
// action is described by the stamp instead, since its own guard was never read.
QString actionFinding(const PlannedStep& s, const PlannedAction& a, const Pass& pass)
{
    const Check& c = step(s.number).actions.at(static_cast<std::size_t>(a.index)).guard;
    if (a.byStamp)
        return QStringLiteral("%1: test.ver is stamped").arg(kStampHolder);
    return finding(c.kind, holderName(c.holder.holder, pass), c.table, c.column, !a.acts);
}

// The holder that makes the action's change.
QString actionHolder(const PlannedStep& s, const PlannedAction& a, const Pass& pass)
{
    const Action& action = step(s.number).actions.at(static_cast<std::size_t>(a.index));
    return holderName(action.kind == ActionKind::Execute ? action.first.holder : action.second.holder, pass);
}

QString actionVerdict(const PlannedAction& a)
{
    return a.acts ? QStringLiteral("acts") : QStringLiteral("in place");
}

QJsonArray statementsJson(const QList<PlannedStatement>& statements)
{
    QJsonArray out;
    for (const PlannedStatement& s : statements)
        out.append(QJsonObject{{QStringLiteral("holder"), s.holder}, {QStringLiteral("text"), s.text}});
    return out;
}

// The fourteen-space indent sets statements under their step and action lines.
void appendStatements(QStringList& out, const QList<PlannedStatement>& statements)
{
    for (const PlannedStatement& s : statements)
        out << QStringLiteral("              %1: %2").arg(s.holder, s.text);
}

// Each foreseen change gets one line. One closing line then says what the server's misfit
// behaviour would do with all of them.
void appendDataChanges(QStringList& out, const PlannedStep& s)
{
    if (s.dataChanges.isEmpty())
        return;
    for (const DataChange& c : s.dataChanges)
        out << QStringLiteral("              would change data: %1").arg(c.text());
    out << QStringLiteral("              %1").arg(consequence(s.onMisfit, s.dataChanges));
}

// An empty key column becomes JSON null rather than an empty string. The row count is widened to
// qint64 because QJsonValue has no unsigned constructor.
QJsonArray dataChangesJson(const QList<DataChange>& changes)
{
    QJsonArray out;
    for (const DataChange& c : changes)
        out.append(QJsonObject{{QStringLiteral("column"), c.column},
                               {QStringLiteral("kind"), c.kindWord()},
                               {QStringLiteral("newType"), c.newType},
                               {QStringLiteral("rows"), static_cast<qint64>(c.count)},
                               {QStringLiteral("key"), c.keyColumn.isEmpty() ? QJsonValue() : QJsonValue(c.keyColumn)},
                               {QStringLiteral("keys"), QJsonArray::fromStringList(c.keys)},
                               {QStringLiteral("text"), c.text()}});
    return out;
}

// A null value is what the run reports when test.ver has no row.
QString versionText(const db::Value& v)
{
    return v.isNull() ? QStringLiteral("(no row)") : v.toText();
}

} // namespace

bool PlannedStep::firstInPlace() const
{
    return outcome != StepOutcome::Acted;
}

// Data changes count even for every-start steps, whose acting alone is not pending work. When
// nothing acts, the version decides. For example, with versionNow "5" and versionAfter "5" nothing
// is pending; with no row, it is. A newer stored version is never pending.
bool UpgradePlan::pending() const
{
    for (const PlannedPass& p : passes) {
        if (p.tally.acting > 0)
            return true;
        // Also a step that runs on every start, when it would change stored values.
        for (const PlannedStep& s : p.steps)
            if (!s.dataChanges.isEmpty())
                return true;
    }
    return !versionNewer && (versionNow.isNull() || versionNow.toText() != versionAfter);
}

QStringList UpgradePlan::text() const
{
    QStringList out;
    for (const PlannedPass& p : passes) {
        out << p.pass->database.name;
        for (const PlannedStep& s : p.steps) {
            // Width 2 right-aligns the step number. Width -11 left-aligns the verdict padded to
            // 11, so findings line up. For example, step 7 acting gives "   7  acts         column
            // …".
            QString line =
                QStringLiteral("  %1  %2  %3").arg(s.number, 2).arg(verdict(s), -11).arg(guardFinding(s, *p.pass));
            // Trimming removes the padding left when the finding is empty, as for unconditional
            // steps.
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            out << line;
            for (const PlannedAction& a : s.actions) {
                // Action indices are zero-based internally and shown from 1.
                QString actionLine = QStringLiteral("        action %1  %2  %3")
                                         .arg(a.index + 1)
                                         .arg(actionVerdict(a), -8)
                                         .arg(actionHolder(s, a, *p.pass));
                // The first action has no finding of its own, because the step's guard stands for
                // it. Actions listed without checks also show none.
                if (a.guarded || a.byStamp)
                    actionLine += QStringLiteral(" (%1)").arg(actionFinding(s, a, *p.pass));
                out << actionLine;
            }
            appendStatements(out, s.statements);
            appendDataChanges(out, s);
        }
        const PassTally& t = p.tally;
        out << QStringLiteral("  %1: %2 guarded steps would act, %3 in place (and %4 steps that run on every start)")
                   .arg(p.pass->database.name)
                   .arg(t.acting)
                   .arg(t.inPlace)
                   .arg(t.everyStart);
    }
    if (versionNewer)
        out << QStringLiteral("version (test.ver): the database is at %1, newer than this upgrade (%2); left alone")
                   .arg(versionText(versionNow), versionAfter);
    else
        out << QStringLiteral("version (test.ver): %1 → %2").arg(versionText(versionNow), versionAfter);
    appendStatements(out, stamp);
    switch (swap.outcome) {
    case SwapResult::Outcome::NothingStaged:
        out << QStringLiteral("executable: nothing staged; tarnelII.exe stays as it is");
        break;
    case SwapResult::Outcome::Replaced:
        out << QStringLiteral("executable: tarnelII._ is staged and would take the place of tarnelII.exe");
        break;
    case SwapResult::Outcome::NotReplaced:
        out << QStringLiteral("executable: %1").arg(swap.problem);
        break;
    }
    // The backup line covers only the databases this plan would change.
    out << backup::planLine(backup, databasesChangedBy(*this), QStringLiteral("before the first change"));
    out << (pending() ? QStringLiteral("work pending: the upgrade would change the databases")
                      : QStringLiteral("nothing to do: every guarded step is in place and the version is stamped"));
    return out;
}

// This carries the same content as text(), with null for each absent guard, version or problem.
QJsonObject UpgradePlan::json() const
{
    QJsonArray databases;
    for (const PlannedPass& p : passes) {
        QJsonArray steps;
        for (const PlannedStep& s : p.steps) {
            const Step& st = step(s.number);
            QJsonObject o{{QStringLiteral("number"), s.number},
                          {QStringLiteral("verdict"), verdict(s)},
                          {QStringLiteral("statements"), statementsJson(s.statements)}};
            if (const char* kind = guardKind(st.kind))
                o.insert(QStringLiteral("guard"),
                         QJsonObject{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                                     {QStringLiteral("holder"), holderName(st.guard.holder, *p.pass)},
                                     {QStringLiteral("text"), guardText(st, *p.pass)},
                                     {QStringLiteral("finding"), guardFinding(s, *p.pass)}});
            else
                o.insert(QStringLiteral("guard"), QJsonValue::Null);
            // "dataChanges" appears for every step that redefines columns, even as an empty array.
            // "onDataChange" appears only when there is something to act on.
            if (!st.redefined.empty()) {
                o.insert(QStringLiteral("dataChanges"), dataChangesJson(s.dataChanges));
                if (!s.dataChanges.isEmpty())
                    o.insert(QStringLiteral("onDataChange"),
                             QJsonObject{{QStringLiteral("stopsTheRun"), stopsTheRun(s.onMisfit, s.dataChanges)},
                                         {QStringLiteral("text"), consequence(s.onMisfit, s.dataChanges)}});
            }
            if (!s.actions.isEmpty()) {
                QJsonArray actions;
                for (const PlannedAction& a : s.actions) {
                    QJsonObject ao{{QStringLiteral("action"), a.index + 1},
                                   {QStringLiteral("holder"), actionHolder(s, a, *p.pass)},
                                   {QStringLiteral("verdict"), actionVerdict(a)}};
                    // The stamp is tested first. The recorder marks a stamp-decided action as not
                    // guarded, so the two branches never overlap.
                    if (a.byStamp) {
                        ao.insert(QStringLiteral("guard"),
                                  QJsonObject{{QStringLiteral("kind"), QStringLiteral("version")},
                                              {QStringLiteral("holder"), kStampHolder},
                                              {QStringLiteral("text"), kStampText},
                                              {QStringLiteral("finding"), actionFinding(s, a, *p.pass)}});
                    } else if (a.guarded) {
                        const Check& c = st.actions.at(static_cast<std::size_t>(a.index)).guard;
                        ao.insert(QStringLiteral("guard"),
                                  QJsonObject{{QStringLiteral("kind"), QString::fromLatin1(guardKind(c.kind))},
                                              {QStringLiteral("holder"), holderName(c.holder.holder, *p.pass)},
                                              {QStringLiteral("text"), guardText(c, *p.pass)},
                                              {QStringLiteral("finding"), actionFinding(s, a, *p.pass)}});
                    } else {
                        ao.insert(QStringLiteral("guard"), QJsonValue::Null);
                    }
                    actions.append(ao);
                }
                o.insert(QStringLiteral("actions"), actions);
            }
            steps.append(o);
        }
        const PassTally& t = p.tally;
        databases.append(QJsonObject{{QStringLiteral("database"), p.pass->database.name},
                                     {QStringLiteral("acting"), t.acting},
                                     {QStringLiteral("inPlace"), t.inPlace},
                                     {QStringLiteral("everyStart"), t.everyStart},
                                     {QStringLiteral("steps"), steps}});
    }
    const QJsonValue now = versionNow.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(versionNow.toText());
    return {
        {QStringLiteral("program"), QStringLiteral("schema-upgrade")},
        {QStringLiteral("pending"), pending()},
        {QStringLiteral("databases"), databases},
        {QStringLiteral("version"),
         QJsonObject{{QStringLiteral("now"), now},
                     {QStringLiteral("after"), versionAfter},
                     {QStringLiteral("newer"), versionNewer},
                     {QStringLiteral("statements"), statementsJson(stamp)}}},
        {QStringLiteral("executable"),
         QJsonObject{{QStringLiteral("staged"), swap.outcome != SwapResult::Outcome::NothingStaged},
                     {QStringLiteral("wouldReplace"), swap.outcome == SwapResult::Outcome::Replaced},
                     {QStringLiteral("problem"), swap.failed() ? QJsonValue(swap.problem) : QJsonValue::Null}}},
        {QStringLiteral("backup"), backup::planJson(backup, databasesChangedBy(*this))},
    };
}

// Nothing reaches the server. The command is added to the current step's statements, and 0 is
// returned as the count.
quint64 PlanRecorder::execute(db::Command& command)
{
    current_.append({command.name(), command.renderedText()});
    return 0;
}

void PlanRecorder::record(const JournalEntry& entry)
{
    std::visit(maintenance::Handle{
                   [this](const entry::PassStarted& e) {
                       // The tally is constructed from the pass's database name. Clearing drops
                       // statements made before the pass, so they are not credited to its first
                       // step.
                       plan.passes.append(PlannedPass{e.pass, {}, {e.pass->database.name}});
                       current_.clear();
                   },
                   [this](const entry::ActionChecked& e) {
                       // Each check becomes an action entry: it acts when its effect was missing,
                       // and counts as guarded unless the stamp decided it.
                       checked_.append({e.action, !e.inPlace, !e.byStamp, e.byStamp});
                   },
                   [this](const entry::StepDone& e) { stepDone(e.number, e.outcome); },
                   [this](const entry::DataChangesForeseen& e) {
                       // The runner records this before the step's actions run, so it belongs to
                       // the step whose StepDone follows.
                       dataChanges_ = e.changes;
                       onMisfit_ = e.behaviour;
                   },
                   [this](const entry::StampDue& e) {
                       plan.versionNow = e.now;
                       plan.versionAfter = e.after;
                       current_.clear();
                   },
                   [this](const entry::NewerVersionKept& e) {
                       plan.versionNow = e.now;
                       plan.versionAfter = e.after;
                       plan.versionNewer = true;
                       current_.clear();
                   },
                   [this](const entry::Finished&) {
                       // After a version entry clears the list, the statements collected up to
                       // Finished are the stamp's.
                       plan.stamp = current_;
                       current_.clear();
                   },
               },
               entry);
}

// The planned step takes the statements, checks and data changes gathered since the previous step
// ended. Actions are listed only for steps that are not run on every start and have more than one
// action. Example: three actions, the first in place, the second found present and the third
// missing. The runner reports Completed, and the list reads [0 in place, 1 in place guarded, 2
// acts guarded].
void PlanRecorder::stepDone(int number, StepOutcome outcome)
{
    PlannedStep planned{number, outcome, current_, {}, dataChanges_, onMisfit_};
    const Step& st = step(number);
    if (!planned.everyStart() && st.actions.size() > 1) {
        // Without checks of their own, all actions run: the step's guard
        // found the first one's effect missing.
        if (checked_.isEmpty()) {
            for (std::size_t i = 0; i < st.actions.size(); ++i)
                planned.actions.append({static_cast<int>(i), true, false});
        } else {
            // The runner checks only from index 1 onward, so entry 0 is supplied here as in place
            // and unguarded.
            planned.actions.append({0, false, false});
            planned.actions += checked_;
        }
    }
    plan.passes.last().steps.append(planned);
    plan.passes.last().tally.count(number, outcome);
    // The misfit behaviour is not reset, but it is read only alongside the data changes cleared
    // here.
    current_.clear();
    checked_.clear();
    dataChanges_.clear();
}

// The journal has the recorder as its only sink, and the same recorder is handed to the run. After
// the run, the executable swap is checked separately and added to the plan.
UpgradePlan planUpgrade(UpgradeComponents& components, const QString& versionText, const QString& applicationFolder)
{
    PlanRecorder recorder;
    const Journal journal{&recorder};
    UpgradeRun(components.resources(), versionText, journal, recorder).run();
    recorder.plan.swap = checkSwap(applicationFolder);
    return recorder.plan;
}

} // namespace upgrade
