// tariff-remap and tariff-revise --plan: on each database state the plan
// sends only reads, changes nothing, and its counts and example codes are
// those of the run that follows it, statement for statement; the programs'
// exit codes and JSON.

#include "tarififixture.h"

#include "tariff/plan.h"
#include "tariff/remap/program.h"
#include "tariff/revise/program.h"
#include "tariff/run.h"

#include "desktop/errorreporter.h"
#include "support/testserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest/QtTest>

namespace {

// The two databases of the fixture; the run's changing statements are credited to kBaza until an
// exact "USE `baza1`" appears, so kBaza must be the one the run starts in.
const QString kBaza = QStringLiteral("baza");
const QString kBaza1 = QStringLiteral("baza1");

fixture::Row row(const QString& code, int y2022 = 0)
{
    // The description is "стока " plus the code, and the other fields are fixed; y2022 defaults to
    // 0 (unmarked), and setups pass 1 for rows that should already count as marked.
    return {code, QStringLiteral("стока %1").arg(code), QStringLiteral("5"), QStringLiteral("kg"), 18, y2022};
}

// Old codes of the first pairs, some of their new codes already there, one
// code twice.
QList<fixture::Row> smallRemapRows()
{
    // Reading pairs[i * 7] up to i = 39 needs at least 274 pairs in remapPairs().
    const QList<fixture::Pair> pairs = fixture::remapPairs();
    QList<fixture::Row> rows;
    // Old codes of pairs 0, 7, 14, …, 273: 40 rows.
    for (int i = 0; i < 40; ++i)
        rows << row(pairs[i * 7].oldCode);
    // New codes of pairs 0, 11, …, 99: 10 rows; pairs 0 and 77 are multiples of both 7 and 11, so
    // both their old and new codes are present.
    for (int i = 0; i < 10; ++i)
        rows << row(pairs[i * 11].newCode);
    // A second row for pairs[0].oldCode, so the table holds a duplicate code; 51 rows in all.
    rows << row(pairs[0].oldCode);
    return rows;
}

// After tariff-remap: old codes of split rows (one already superseded), a
// few of their new codes, and codes with rate changes.
QList<fixture::Row> smallReviseRows()
{
    const QList<fixture::Pair> splits = fixture::splitRows();
    const auto rates = fixture::rateChanges();
    QList<fixture::Row> rows;
    // Old codes of splits 0, 3, …, 57; i == 4 gives splits[12] a y2022 of 1, the one already
    // superseded.
    for (int i = 0; i < 20; ++i)
        rows << row(splits[i * 3].oldCode, i == 4 ? 1 : 0);
    // New codes of splits 0, 5, …, 25, all marked; splits 0 and 15 also have their old code above.
    for (int i = 0; i < 6; ++i)
        rows << row(splits[i * 5].newCode, 1);
    // First codes of rateChanges entries 0, 4, …, 56, marked; 41 rows in all.
    for (int i = 0; i < 15; ++i)
        rows << row(rates[i * 4].first, 1);
    return rows;
}

// What each database got, read from the run's journal, and the changing
// statements the run sent to it.
struct Heard {
    QList<tariff::PlanAccount::Database> databases;
    QMap<QString, QStringList> changes;
};

// Any name other than "tariff-remap" yields the revise program.
const tariff::Program& programNamed(const QString& name)
{
    return name == QLatin1String("tariff-remap") ? remap::program() : revise::program();
}

} // namespace

// Qt Test runs the slots, and the rows of each data table, in declaration order; the sample rows
// below depend on that.
class TariffPlan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testing::useSandboxServer();
        // Errors are collected rather than reported, since the programs also run in-process here.
        desktop::ErrorReporter::instance().configure(QStringLiteral("tariff"), desktop::ErrorReporter::Mode::Collect);
    }

    // The last three rows share one sample database: "remap, sample" loads it and remaps it, the
    // next row plans and runs revise on that result, and the last finds it already revised, so
    // pending is false only there.
    void planCountsWhatTheRunThenDoes_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("pending");
        QTest::newRow("remap, small baza") << "tariff-remap"
                                           << "small" << true;
        QTest::newRow("remap, a pass cut in baza") << "tariff-remap"
                                                   << "cut" << true;
        QTest::newRow("revise, a pass cut in baza1") << "tariff-revise"
                                                     << "cut" << true;
        QTest::newRow("remap, baza done, baza1 not") << "tariff-remap"
                                                     << "half" << true;
        QTest::newRow("remap, baza cut in its pass") << "tariff-remap"
                                                     << "leftover" << true;
        QTest::newRow("revise, small baza and baza1") << "tariff-revise"
                                                      << "small" << true;
        QTest::newRow("remap, sample") << "tariff-remap"
                                       << "sample" << true;
        QTest::newRow("revise, sample after remap") << "tariff-revise"
                                                    << "sample" << true;
        QTest::newRow("revise, sample already revised") << "tariff-revise"
                                                        << "sample" << false;
    }
    void planCountsWhatTheRunThenDoes()
    {
        QFETCH(QString, program);
        QFETCH(QString, setup);
        QFETCH(bool, pending);
        const tariff::Program& p = programNamed(program);
        const bool remap = program == QLatin1String("tariff-remap");
        // Branch order matters: "small" and "cut" each have a remap branch checked before the
        // general one, and a revise case on the sample matches no branch and loads nothing.
        if (setup == QLatin1String("small") && remap) {
            fixture::createTarifi(kBaza, fixture::NoMarker, smallRemapRows());
            fixture::dropDatabase(kBaza1);
        } else if (setup == QLatin1String("cut") && remap) {
            // Cut in its walk: the marker column added, some codes marked, the scratch table left.
            QList<fixture::Row> rows = smallRemapRows();
            // Rows 0, 3, …, 48 of the 51 get y2022 = 1: 17 codes marked.
            for (qsizetype i = 0; i < rows.size(); i += 3)
                rows[i].y2022 = 1;
            fixture::createTarifi(kBaza, fixture::WithY2022, rows);
            fixture::dropDatabase(kBaza1);
            testing::runSql(
                QStringLiteral("CREATE TABLE baza.tarifa2022 (ct21 varchar(10), ct22 varchar(10)) ENGINE=MyISAM"));
        } else if (setup == QLatin1String("cut")) {
            // baza revised; baza1 cut in its rate pass, only the rate-change table left.
            fixture::createTarifi(kBaza, fixture::WithY2022 | fixture::WithY2022_1, smallReviseRows());
            // baza1 lacks the first three rows, so its counts differ from baza's.
            fixture::createTarifi(kBaza1, fixture::WithY2022 | fixture::WithY2022_1, smallReviseRows().mid(3));
            testing::runSql(QStringLiteral("CREATE TABLE baza1.tarifa2022_2 (ct varchar(10), cs float) ENGINE=MyISAM"));
        } else if (setup == QLatin1String("half")) {
            fixture::createTarifi(kBaza, fixture::WithY2022, smallRemapRows());
            fixture::createTarifi(kBaza1, fixture::NoMarker, smallRemapRows());
        } else if (setup == QLatin1String("leftover")) {
            // The marker column there, and the correspondence table a completed pass drops.
            fixture::createTarifi(kBaza, fixture::WithY2022, smallRemapRows());
            // The second argument makes runSql create the table in baza.
            testing::runSql(QStringLiteral("CREATE TABLE tarifa2022 (ct21 varchar(10), ct22 varchar(10));"), kBaza);
            fixture::dropDatabase(kBaza1);
        } else if (setup == QLatin1String("small")) {
            fixture::createTarifi(kBaza, fixture::WithY2022, smallReviseRows());
            // baza1 lacks the first 10 old split codes: 31 rows against baza's 41.
            fixture::createTarifi(kBaza1, fixture::WithY2022, smallReviseRows().mid(10));
        } else if (remap) {
            testing::loadSample();
        }
        // The revise cases on the sample take it as the cases before left it.

        const QStringList before = testing::databaseDigest({QStringLiteral("baza"), QStringLiteral("baza1")});
        tariff::PlanAccount plan(p);
        {
            // The recorder sees only statements sent inside this block, so every statement of the
            // plan pass must be a read.
            testing::StatementRecorder recorder;
            fixture::planMainPass(p, plan);
            for (const QString& s : recorder.statements())
                QVERIFY2(testing::isRead(s), qPrintable(s));
        }
        QCOMPARE(testing::databaseDigest({QStringLiteral("baza"), QStringLiteral("baza1")}), before);
        QCOMPARE(plan.pending(), pending);
        // For remap "cut" and "leftover", baza1 is dropped and the last entry is baza; for revise
        // "cut", the last is baza1, the one left mid-pass.
        if (setup == QLatin1String("cut") || setup == QLatin1String("leftover"))
            QCOMPARE(plan.databases().constLast().state, QStringLiteral("would finish an interrupted pass"));

        // The run's own account, filled in the same form as the plan's so the two can be compared
        // field by field.
        tariff::PlanAccount heard(p);
        QMap<QString, QStringList> changes;
        {
            testing::StatementRecorder recorder;
            fixture::runMainPass(p, heard);
            QString database = kBaza;
            for (const QString& s : recorder.statements()) {
                // Only this exact text switches the database; no statement switches back to baza,
                // so a run that returned to it would misfile its changes.
                if (s == QLatin1String("USE `baza1`"))
                    database = kBaza1;
                else if (!testing::isRead(s))
                    changes[database] << s;
            }
        }
        // The entries are compared by position, so the plan must list the databases in the order
        // the run visits them.
        QCOMPARE(plan.databases().size(), heard.databases().size());
        for (qsizetype i = 0; i < heard.databases().size(); ++i) {
            const auto& planned = plan.databases()[i];
            const auto& done = heard.databases()[i];
            QCOMPARE(planned.name, done.name);
            QCOMPARE(planned.state, done.state);
            // Only the kinds this program reports are compared.
            for (const tariff::Change k : plan.kinds()) {
                QCOMPARE(planned.counts[k], done.counts[k]);
                QCOMPARE(planned.examplesOf(k), done.examplesOf(k));
            }
            // The statements the run sent: one per code inserted, marked or given its rate.
            const QStringList sent = changes.value(done.name);
            // Counts statements starting with the prefix; a database that got no change statements
            // gives an empty list and counts of 0.
            const auto count = [&sent](const QString& prefix) {
                return static_cast<int>(
                    std::count_if(sent.begin(), sent.end(), [&](const QString& s) { return s.startsWith(prefix); }));
            };
            QCOMPARE(count(QStringLiteral("insert into tarifi ")), planned.counts[tariff::Change::Inserted]);
            // section('=', 0, 1) keeps the mark up to its second '=': for a mark "a=b=c" the
            // prefix is "a=b", so statements count as marks when they agree with the mark that
            // far.
            QCOMPARE(count(p.mark.section(QLatin1Char('='), 0, 1)), planned.counts[tariff::Change::Marked]);
            QCOMPARE(count(QStringLiteral("update tarifi set stapka=")), planned.counts[tariff::Change::RateChanged]);
            // The first example code of the plan must appear in some statement the run actually
            // sent.
            if (!planned.examplesOf(tariff::Change::Inserted).isEmpty())
                QVERIFY(sent.join(QLatin1Char('\n')).contains(planned.examplesOf(tariff::Change::Inserted).first()));
        }

        // A fresh plan after the run must find nothing to do, so the run must finish what the plan
        // announced.
        tariff::PlanAccount after(p);
        fixture::planMainPass(p, after);
        QVERIFY(!after.pending());
    }

    // The plans of the sample, text and JSON, as an administrator reads
    // them: tariff-remap on the sample, tariff-revise once it has run.
    void samplePlansAsGoldenFiles()
    {
        testing::loadSample();
        // Exit code 2 is how a plan reports pending work; after the work is done it exits 0, as
        // exitCodesAndJson checks.
        const QStringList plan{QStringLiteral("--plan")};
        // The folder the plans name, the same in every build.
        QProcessEnvironment backups;
        // Passed to both programs so the folder printed in the plans matches the golden files.
        backups.insert(QStringLiteral("TARNEL_BACKUP_FOLDER"), QStringLiteral("/var/backups/tarnel"));
        for (const QString& program : {QStringLiteral("tariff-remap"), QStringLiteral("tariff-revise")}) {
            // The loop runs remap first, so this revise plan is made on the sample after an
            // unattended remap run, the state an administrator would revise.
            if (program == QLatin1String("tariff-revise"))
                QCOMPARE(testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")}).exitCode,
                         0);
            const testing::ProgramRun text = testing::runProgram(program, plan, backups);
            QCOMPARE(text.exitCode, 2);
            const testing::ProgramRun json =
                testing::runProgram(program, plan + QStringList{QStringLiteral("--json")}, backups);
            QCOMPARE(json.exitCode, 2);
            // For example tests/tariff/golden/tariff-remap-sample-plan., with "txt" or "json"
            // appended below.
            const QString golden = QStringLiteral("tests/tariff/golden/%1-sample-plan.").arg(program);
            // An empty string means the output matches the golden file.
            QCOMPARE(testing::differenceFromGolden(text.standardOutput, golden + QStringLiteral("txt")), QString());
            QCOMPARE(testing::differenceFromGolden(json.standardOutput, golden + QStringLiteral("json")), QString());
        }
    }

    void exitCodesAndJson_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("remap") << "tariff-remap";
        QTest::newRow("revise") << "tariff-revise";
    }
    void exitCodesAndJson()
    {
        QFETCH(QString, program);
        const bool remap = program == QLatin1String("tariff-remap");
        // Both databases start unremapped for remap, or marked for revise, with baza1 missing the
        // first five rows.
        fixture::createTarifi(kBaza, remap ? fixture::NoMarker : fixture::WithY2022,
                              remap ? smallRemapRows() : smallReviseRows());
        fixture::createTarifi(kBaza1, remap ? fixture::NoMarker : fixture::WithY2022,
                              remap ? smallRemapRows().mid(5) : smallReviseRows().mid(5));
        const QStringList plan{QStringLiteral("--plan")};
        const testing::ProgramRun text = testing::runProgram(program, plan);
        QCOMPARE(text.exitCode, 2);
        const testing::ProgramRun json = testing::runProgram(program, plan + QStringList{QStringLiteral("--json")});
        QCOMPARE(json.exitCode, 2);

        // The same databases, states, counts and examples in both.
        QJsonParseError error;
        const QJsonObject doc = QJsonDocument::fromJson(json.standardOutput.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc[QStringLiteral("program")].toString(), program);
        QCOMPARE(doc[QStringLiteral("pending")].toBool(), true);
        // Parallel lists: kinds[k] is the JSON key and words[k] the text label; remap reads only
        // the first three, revise also ratesChanged.
        const QStringList kinds{"inserted", "marked", "superseded", "ratesChanged"};
        const QStringList words{"codes inserted", "marked", "superseded", "rates changed"};
        QStringList fromJson;
        for (const QJsonValue d : doc[QStringLiteral("databases")].toArray()) {
            QStringList counts;
            // Rebuilds the text line from the JSON, e.g. counts of 3 inserted and 5 marked become
            // "3 codes inserted, 5 marked".
            for (int k = 0; k < (remap ? 3 : 4); ++k)
                counts << QStringLiteral("%1 %2").arg(d[QStringLiteral("counts")][kinds[k]].toInt()).arg(words[k]);
            fromJson << QStringLiteral("%1: %2: %3")
                            .arg(d[QStringLiteral("database")].toString(), d[QStringLiteral("state")].toString(),
                                 counts.join(QStringLiteral(", ")));
            for (int k = 0; k < (remap ? 3 : 4); ++k) {
                QStringList codes;
                for (const QJsonValue c : d[QStringLiteral("examples")][kinds[k]].toArray())
                    codes << c.toString();
                // An examples line is written only for kinds with at least one example code.
                if (!codes.isEmpty())
                    fromJson << QStringLiteral("  %1, e.g. %2").arg(words[k], codes.join(QStringLiteral(", ")));
            }
            // The tarifi of the fixture has no index on tarifa.
            const QJsonValue index = d[QStringLiteral("temporaryIndex")];
            // The index line is expected only when the name matches and both add and drop are
            // true.
            if (index[QStringLiteral("name")] == QStringLiteral("tarnel_tarifa")
                && index[QStringLiteral("add")].toBool() && index[QStringLiteral("drop")].toBool())
                fromJson << QStringLiteral(
                    "  temporary index: would add tarnel_tarifa on tarifi (tarifa) for the walks "
                    "and drop it at the end");
        }
        // The backups: both databases of the fixture, into the test's folder.
        const QJsonObject backup = doc[QStringLiteral("backup")].toObject();
        QStringList backedUp;
        for (const QJsonValue d : backup[QStringLiteral("databases")].toArray())
            backedUp << d.toString();
        fromJson << QStringLiteral("backup: %1, one file each, into %2, each just before its pass changes it")
                        .arg(backedUp.join(QStringLiteral(" and ")), backup[QStringLiteral("folder")].toString());
        // QJsonValue() is JSON null, so "skipped" must be present and null.
        QCOMPARE(backup[QStringLiteral("skipped")], QJsonValue());
        // The text ends with the pending line; everything before it must equal, line for line, the
        // text rebuilt from JSON.
        QStringList fromText = text.standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(fromText.takeLast(), QStringLiteral("work pending: the run would update the databases above"));
        QCOMPARE(fromText, fromJson);
        // Guards against both outputs being trivially short and equal.
        QCOMPARE(fromJson.size() > 4, true);

        // After a full unattended run, a plan exits 0 and prints this exact text.
        QCOMPARE(testing::runProgram(program, {QStringLiteral("--unattended")}).exitCode, 0);
        const testing::ProgramRun done = testing::runProgram(program, plan);
        QCOMPARE(done.exitCode, 0);
        QCOMPARE(done.standardOutput,
                 QStringLiteral("baza: already updated\nbaza1: already updated\n"
                                "backup: none, nothing would change\n"
                                "nothing to do: every database was already updated\n"));
        QProcessEnvironment down;
        // A port with nothing listening makes the connection fail, so the plan exits 1 with the
        // program's name leading the error.
        down.insert(QStringLiteral("TARNEL_DB_PORT"), QStringLiteral("1"));
        const testing::ProgramRun unreachable = testing::runProgram(program, plan, down);
        QCOMPARE(unreachable.exitCode, 1);
        QVERIFY(unreachable.standardError.startsWith(program + QStringLiteral(": Cannot connect")));
    }

    void reviseBeforeRemapIsRefused()
    {
        // baza has no marker column, as before any remap, and baza1 does not exist.
        fixture::createTarifi(kBaza, fixture::NoMarker, smallRemapRows());
        fixture::dropDatabase(kBaza1);
        const QStringList before = testing::databaseDigest({QStringLiteral("baza"), QStringLiteral("baza1")});
        const testing::ProgramRun refused =
            testing::runProgram(QStringLiteral("tariff-revise"), {QStringLiteral("--plan"), QStringLiteral("--json")});
        // A refusal exits 1 and still writes JSON, with the first database marked refused and the
        // advice.
        QCOMPARE(refused.exitCode, 1);
        const QJsonObject doc = QJsonDocument::fromJson(refused.standardOutput.toUtf8()).object();
        QCOMPARE(doc[QStringLiteral("refused")].toBool(), true);
        QCOMPARE(doc[QStringLiteral("databases")][0][QStringLiteral("state")].toString(), QStringLiteral("refused"));
        QCOMPARE(doc[QStringLiteral("databases")][0][QStringLiteral("advice")].toString(),
                 QStringLiteral("run tariff-remap first"));
        // The error starts with the program's name and then the database it refused.
        QVERIFY(refused.standardError.startsWith(QStringLiteral("tariff-revise: Базата baza")));
        // The refusal must change nothing in either database.
        QCOMPARE(testing::databaseDigest({QStringLiteral("baza"), QStringLiteral("baza1")}), before);
    }
};

// Runs the test object under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TariffPlan)
#include "test_tariff_plan.moc"
