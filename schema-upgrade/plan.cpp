#include "schema-upgrade/plan.h"

#include <QJsonArray>

namespace upgrade {
namespace {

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

// What the guard found, in words.
QString guardFinding(const Step& step, const Pass& pass, StepOutcome outcome)
{
    const QString holder = holderName(step.guard.holder, pass);
    // A step that completes what a cut run left found its first action's
    // effect in place, like one in place.
    const bool acts = outcome == StepOutcome::Acted;
    const QString missing = outcome == StepOutcome::Completed ? QStringLiteral("; later parts of the step missing") : QString();
    switch (step.kind) {
    case StepKind::Unconditional:
        return {};
    case StepKind::ColumnProbe:
        return QStringLiteral("%1: %2 %3.%4").arg(holder, acts ? QStringLiteral("no column") : QStringLiteral("column"),
                                                  QString::fromLatin1(step.table), QString::fromLatin1(step.column))
            + missing;
    case StepKind::TableProbe:
        return QStringLiteral("%1: %2 %3").arg(holder, acts ? QStringLiteral("no table") : QStringLiteral("table"),
                                               QString::fromLatin1(step.table))
            + missing;
    case StepKind::RowCheck:
        return QStringLiteral("%1: %2").arg(holder, acts ? QStringLiteral("no row") : QStringLiteral("a row"));
    case StepKind::Loop:
        return QStringLiteral("over the rows of %1").arg(holder);
    }
    return {};
}

QString literal(const db::Value& value, db::Connection& connection)
{
    switch (value.kind()) {
    case db::Value::Kind::Null:
        return QStringLiteral("NULL");
    case db::Value::Kind::Whole:
    case db::Value::Kind::Fractional:
        return value.toText();
    case db::Value::Kind::Date:
    case db::Value::Kind::DateTime:
    case db::Value::Kind::Text:
        break;
    }
    return connection.quote(value.toText());
}

QJsonArray statementsJson(const QList<PlannedStatement>& statements)
{
    QJsonArray out;
    for (const PlannedStatement& s : statements)
        out.append(QJsonObject{{QStringLiteral("holder"), s.holder}, {QStringLiteral("text"), s.text}});
    return out;
}

void appendStatements(QStringList& out, const QList<PlannedStatement>& statements)
{
    for (const PlannedStatement& s : statements)
        out << QStringLiteral("              %1: %2").arg(s.holder, s.text);
}

struct Tally {
    int pending = 0;
    int inPlace = 0;
    int everyStart = 0;
};

Tally tally(const PlannedPass& p)
{
    Tally t;
    for (const PlannedStep& s : p.steps) {
        if (s.everyStart())
            ++t.everyStart;
        else if (s.pending())
            ++t.pending;
        else
            ++t.inPlace;
    }
    return t;
}

QString versionText(const db::Value& v)
{
    return v.isNull() ? QStringLiteral("(no row)") : v.toText();
}

} // namespace

bool PlannedStep::everyStart() const
{
    const StepKind kind = step(number).kind;
    return kind == StepKind::Unconditional || kind == StepKind::Loop;
}

bool UpgradePlan::pending() const
{
    for (const PlannedPass& p : passes)
        if (tally(p).pending > 0)
            return true;
    return versionNow.isNull() || versionNow.toText() != versionAfter;
}

QStringList UpgradePlan::text() const
{
    QStringList out;
    for (const PlannedPass& p : passes) {
        out << p.pass->schema;
        for (const PlannedStep& s : p.steps) {
            QString line = QStringLiteral("  %1  %2  %3")
                               .arg(s.number, 2)
                               .arg(verdict(s), -11)
                               .arg(guardFinding(step(s.number), *p.pass, s.outcome));
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            out << line;
            appendStatements(out, s.statements);
        }
        const Tally t = tally(p);
        out << QStringLiteral("  %1: %2 guarded steps would act, %3 in place (and %4 steps that run on every start)")
                   .arg(p.pass->schema)
                   .arg(t.pending)
                   .arg(t.inPlace)
                   .arg(t.everyStart);
    }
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
    out << (pending() ? QStringLiteral("work pending: the upgrade would change the databases")
                      : QStringLiteral("nothing to do: every guarded step is in place and the version is stamped"));
    return out;
}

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
                                     {QStringLiteral("finding"), guardFinding(st, *p.pass, s.outcome)}});
            else
                o.insert(QStringLiteral("guard"), QJsonValue::Null);
            steps.append(o);
        }
        const Tally t = tally(p);
        databases.append(QJsonObject{{QStringLiteral("database"), p.pass->schema},
                                     {QStringLiteral("acting"), t.pending},
                                     {QStringLiteral("inPlace"), t.inPlace},
                                     {QStringLiteral("everyStart"), t.everyStart},
                                     {QStringLiteral("steps"), steps}});
    }
    const QJsonValue now = versionNow.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(versionNow.toText());
    return {
        {QStringLiteral("program"), QStringLiteral("schema-upgrade")},
        {QStringLiteral("pending"), pending()},
        {QStringLiteral("databases"), databases},
        {QStringLiteral("version"), QJsonObject{{QStringLiteral("now"), now},
                                                {QStringLiteral("after"), versionAfter},
                                                {QStringLiteral("statements"), statementsJson(stamp)}}},
        {QStringLiteral("executable"),
         QJsonObject{{QStringLiteral("staged"), swap.outcome != SwapResult::Outcome::NothingStaged},
                     {QStringLiteral("wouldReplace"), swap.outcome == SwapResult::Outcome::Replaced},
                     {QStringLiteral("problem"), swap.failed() ? QJsonValue(swap.problem) : QJsonValue::Null}}},
    };
}

quint64 PlanRecorder::execute(db::Command& command)
{
    current_.append({command.name(), command.renderedText()});
    return 0;
}

void PlanRecorder::applyUpdates(db::Query& query)
{
    for (const QString& text : query.pendingStatements())
        current_.append({query.name(), text});
}

// The row as the run's cached insert would write it: the fields that hold a
// value, in the order set, each as its kind's literal.
void PlanRecorder::insertRow(db::Query& query, const QString& table, const std::function<Fields()>& fields)
{
    QStringList names, values;
    for (const auto& [name, value] : fields()) {
        if (value.isNull())
            continue;
        names << QLatin1Char('`') + name + QLatin1Char('`');
        values << literal(value, query.connection());
    }
    current_.append({query.name(), QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                                       .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))});
}

void PlanRecorder::passStarted(const Pass& pass, int)
{
    plan.passes.append(PlannedPass{&pass, {}});
    current_.clear();
}

void PlanRecorder::stepDone(int number, StepOutcome outcome)
{
    plan.passes.last().steps.append(PlannedStep{number, outcome, current_});
    current_.clear();
}

void PlanRecorder::stampDue(const db::Value& now, const QString& after)
{
    plan.versionNow = now;
    plan.versionAfter = after;
    current_.clear();
}

void PlanRecorder::finished()
{
    plan.stamp = current_;
    current_.clear();
}

UpgradePlan planUpgrade(UpgradeComponents& components, const QString& versionText, const QString& applicationFolder)
{
    PlanRecorder recorder;
    UpgradeRun(components.resources(), versionText, recorder, recorder).run();
    recorder.plan.swap = checkSwap(applicationFolder);
    return recorder.plan;
}

} // namespace upgrade
