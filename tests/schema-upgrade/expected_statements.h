#pragma once

// An independent copy of the statement texts and holder names of the
// upgrade, kept apart from the program's own step list so that a slip in
// either shows: the golden file upgrade-steps.sql beside this header, read
// here into the form the tests compare with. Probe texts are written out for
// the main pass; the second pass's differ only in naming baza1.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace expected {

struct Action {
    QString main;      // holder of the main pass ("" for a statement the data layer generates)
    QString second;    // holder of the second pass
    QString text;      // the text as quoted; for a generated statement a regular expression
    bool loop = false; // sent per stored firm name, not once per step
};

// The guard of a later action of a step with several actions.
struct LaterGuard {
    QString main, second;
    QString text; // a probe names baza, like the steps' probes
    bool probe;
    bool untilStamped = false; // not asked once test.ver holds the version
};

struct Step {
    int number;
    QString kind; // "unconditional", "probe", "row check", "loop"
    QString guardMain, guardSecond, guardText;
    QList<Action> actions;
    // Sent in this order, each before its action, when the step's own guard
    // finds its first action in place.
    QList<LaterGuard> laterGuards;
};

namespace detail {

struct Preflight {
    QString holder, text;
};

struct Golden {
    QString takeLock, releaseLock;
    QList<Preflight> preflight;
    QString versionTableHolder, versionTable;
    QList<Step> steps;
};

inline bool isProbe(const QString& text)
{
    return text.startsWith(QLatin1String("SELECT * FROM information_schema"));
}

// upgrade-steps.sql: "-- take lock" and "-- release lock" name the lock's
// statements, "-- version table A" the version table's probe; a line
// "-- preflight A" a read of the checks before the first change;
// "-- step N" opens a step; "-- guard A B", "-- loop A", "-- unless A B",
// "-- until stamped A B", "-- action A B", "-- per row A" and "-- generated" each
// name the statement whose text follows, up to the next "--" line or an
// empty line, its lines joined with one space. Other "--" lines are comments.
inline Golden readGolden()
{
    using namespace Qt::StringLiterals;
    QFile file(QStringLiteral(SCHEMA_UPGRADE_TEST_DIR "/upgrade-steps.sql"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    Golden golden;
    QList<Step>& steps = golden.steps;
    QString* text = nullptr; // the statement whose lines are being read
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.value(0) != "--"_L1) {
            if (line.isEmpty()) {
                text = nullptr;
            } else if (!text) {
                qFatal("upgrade-steps.sql: a statement line that no line names: %s", qPrintable(line));
            } else {
                if (!text->isEmpty())
                    text->append(u' ');
                text->append(line);
            }
            continue;
        }
        text = nullptr;
        const QString keyword = words.value(1), a = words.value(2), b = words.value(3);
        if (a == "lock"_L1 && (keyword == "take"_L1 || keyword == "release"_L1)) {
            text = keyword == "take"_L1 ? &golden.takeLock : &golden.releaseLock;
            continue;
        }
        if (keyword == "preflight"_L1) {
            golden.preflight.append({a, {}});
            text = &golden.preflight.last().text;
            continue;
        }
        if (keyword == "version"_L1 && a == "table"_L1) {
            golden.versionTableHolder = b;
            text = &golden.versionTable;
            continue;
        }
        if (keyword == "step"_L1) {
            steps.append({a.toInt(), u"unconditional"_s, {}, {}, {}, {}, {}});
            continue;
        }
        if (steps.isEmpty())
            continue; // the comments at the top
        Step& step = steps.last();
        if (keyword == "guard"_L1 || keyword == "loop"_L1) {
            step.kind = keyword == "loop"_L1 ? u"loop"_s : QString();
            step.guardMain = a;
            step.guardSecond = keyword == "loop"_L1 ? a : b;
            text = &step.guardText;
        } else if (keyword == "unless"_L1) {
            step.laterGuards.append({a, b, {}, false});
            text = &step.laterGuards.last().text;
        } else if (keyword == "until"_L1 && a == "stamped"_L1) {
            step.laterGuards.append({b, words.value(4), {}, false, true});
            text = &step.laterGuards.last().text;
        } else if (keyword == "action"_L1 || (keyword == "per"_L1 && a == "row"_L1) || keyword == "generated"_L1) {
            if (keyword == "action"_L1)
                step.actions.append({a, b, {}});
            else if (keyword == "per"_L1)
                step.actions.append({b, b, {}, true});
            else
                step.actions.append(Action{});
            text = &step.actions.last().text;
        }
    }
    for (Step& step : steps) {
        if (step.kind.isEmpty())
            step.kind = isProbe(step.guardText) ? u"probe"_s : u"row check"_s;
        for (LaterGuard& guard : step.laterGuards)
            guard.probe = isProbe(guard.text);
    }
    return golden;
}

inline const Golden& golden()
{
    static const Golden read = readGolden();
    return read;
}

inline QString actionText(const QString& holder)
{
    for (const Step& step : golden().steps)
        for (const Action& action : step.actions)
            if (action.main == holder)
                return action.text;
    qFatal("upgrade-steps.sql: no action %s", qPrintable(holder));
}

} // namespace detail

// The server's maintenance lock, taken before the first statement of a run
// and released after its last one.
inline const QString takeLock = detail::golden().takeLock;
// Sent right after the lock is taken: a vanished client's session ends, and
// lets go of the lock, within minutes.
inline const QString shortIdleTimeout = QStringLiteral("SET SESSION wait_timeout=120");
inline const QString releaseLock = detail::golden().releaseLock;
// The reads of the server's settings and the account's rights, right after
// the lock (in a plan, first), before the version table's probe.
inline QList<detail::Preflight> preflight()
{
    return detail::golden().preflight;
}
// The probe for the version table, read before a run's first change.
inline const QString versionTableHolder = detail::golden().versionTableHolder;
inline const QString versionTable = detail::golden().versionTable;

inline const QList<Step>& steps()
{
    return detail::golden().steps;
}

inline const QString multigarancija = detail::actionText(QStringLiteral("CreateMultiGarancija"));

} // namespace expected
