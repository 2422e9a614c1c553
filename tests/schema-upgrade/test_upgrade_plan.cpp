// schema-upgrade --plan: on each database state, the plan sends only reads,
// changes nothing, and lists exactly the changes the run that follows it
// sends; the program's exit codes and its JSON.

#include "desktop/errorreporter.h"
#include "schema-upgrade/plan.h"
#include "schema-upgrade/upgraderun.h"
#include "support/testserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the whole file decoded as UTF-8, and ends the test process through qFatal if the file
// cannot be opened, so a missing schema script stops every test instead of yielding empty SQL.
QString readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(f.readAll());
}

// baza (and baza1) as before the upgrade, a few rows in each, and test.ver.
void resetDatabases(bool withBaza1, const QString& extra)
{
    // The path is joined at compile time by string-literal concatenation, so
    // SCHEMA_UPGRADE_TEST_DIR must expand to a string literal.
    const QString schema = readFile(QStringLiteral(SCHEMA_UPGRADE_TEST_DIR "/pre-upgrade.sql"));
    // The same four inserts, one row each into zemja, korisnik, stfirmi and sbroj, go into every
    // database the script creates, so baza and baza1 start with identical data.
    const QString rows =
        QStringLiteral("INSERT INTO zemja VALUES ('HR', 'Хрватска', 'CEFTA');"
                       "INSERT INTO korisnik (ime, odobrenie, brgar, vazido, garancija, procent)"
                       "  VALUES ('Тарнел', 'OD-1', 'BG-1', '2022-12-31', 3000000, 50);"
                       "INSERT INTO stfirmi (ime) VALUES ('Acme Trading');"
                       "INSERT INTO sbroj (Sbr, ci, data, stfirma) VALUES ('22MK0001', 1011, '2022-01-10', 'Acme');");
    // Dropping all three databases first lets each call start from nothing, whatever state an
    // earlier row left. The USE after creating baza makes the schema script's unqualified table
    // names land in baza.
    QString sql =
        QStringLiteral("DROP DATABASE IF EXISTS baza; DROP DATABASE IF EXISTS baza1;"
                       " DROP DATABASE IF EXISTS test; CREATE DATABASE baza CHARACTER SET cp1251; USE baza;\n")
        + schema + rows;
    // Without withBaza1, baza1 simply does not exist after the drop above.
    if (withBaza1)
        sql += QStringLiteral("\nCREATE DATABASE baza1 CHARACTER SET cp1251; USE baza1;\n") + schema + rows;
    // test.ver is stamped with the pre-upgrade version 21.11.05. The extra SQL runs last, after
    // USE test, so it must name tables with their database, as every caller does (baza.korisnik,
    // baza1.tekstovi).
    sql += QStringLiteral("\nCREATE DATABASE test CHARACTER SET cp1251; USE test;"
                          " CREATE TABLE ver (ver varchar(10) DEFAULT NULL) ENGINE=MyISAM DEFAULT CHARSET=cp1251;"
                          " INSERT INTO ver VALUES ('21.11.05');\n")
        + extra;
    // Everything is sent as one batch, so a failure anywhere leaves the state unreliable for the
    // row.
    testing::runSql(sql);
}

// Gives planned steps and journal entries the same wording, so the two lists can be compared as
// plain strings.
QString outcomeWord(upgrade::StepOutcome outcome)
{
    switch (outcome) {
    case upgrade::StepOutcome::Acted:
        return QStringLiteral("acted");
    case upgrade::StepOutcome::Completed:
        return QStringLiteral("completed");
    case upgrade::StepOutcome::InPlace:
        // InPlace breaks out of the switch and falls through to the return below.
        break;
    }
    // Also reached for any value that matches none of the listed cases.
    return QStringLiteral("in place");
}

// Records each step's outcome of a run.
struct Outcomes : upgrade::JournalSink {
    // Flattens the journal into the shape plannedOutcomes builds. A PassStarted entry adds the
    // database name, and a StepDone entry adds "number word", e.g. "15 acted".
    void record(const upgrade::JournalEntry& entry) override
    {
        std::visit(maintenance::Handle{
                       [this](const upgrade::entry::PassStarted& e) { list << e.pass->database.name; },
                       [this](const upgrade::entry::StepDone& e) {
                           list << QStringLiteral("%1 %2").arg(e.number).arg(outcomeWord(e.outcome));
                       },
                   },
                   entry);
    }
    // Filled in journal order, e.g. "baza", "1 in place", "2 acted", …, then the next pass's
    // database name.
    QStringList list;
};

// Builds fresh components and runs the whole upgrade in this process up to kTargetVersion. The
// journal holds a pointer to sink, which is fine because run() finishes before this returns.
void runUpgrade(upgrade::JournalSink& sink)
{
    upgrade::UpgradeComponents components;
    const upgrade::Journal journal{&sink};
    upgrade::UpgradeRun(components.resources(), QString::fromLatin1(upgrade::kTargetVersion), journal).run();
}

// Produces the same sequence Outcomes records: each pass's database name followed by one "number
// word" entry per planned step.
QStringList plannedOutcomes(const upgrade::UpgradePlan& plan)
{
    QStringList out;
    for (const upgrade::PlannedPass& p : plan.passes) {
        out << p.pass->database.name;
        for (const upgrade::PlannedStep& s : p.steps)
            out << QStringLiteral("%1 %2").arg(s.number).arg(outcomeWord(s.outcome));
    }
    return out;
}

// Order matters because the result is compared element by element with the run's writes. Every
// step's statements come pass by pass, and the version stamp comes last.
QStringList plannedChanges(const upgrade::UpgradePlan& plan)
{
    QStringList out;
    for (const upgrade::PlannedPass& p : plan.passes)
        for (const upgrade::PlannedStep& s : p.steps)
            for (const upgrade::PlannedStatement& st : s.statements)
                out << st.text;
    for (const upgrade::PlannedStatement& st : plan.stamp)
        out << st.text;
    return out;
}

// Plans without running anything. When sent is given, it receives every statement the recorder saw
// while planning, so the caller can check that all of them were reads. A null sent discards them.
upgrade::UpgradePlan plan(QStringList* sent = nullptr)
{
    testing::StatementRecorder recorder;
    upgrade::UpgradeComponents components;
    upgrade::UpgradePlan p = upgrade::planUpgrade(components, QString::fromLatin1(upgrade::kTargetVersion),
                                                  QString::fromLocal8Bit(qgetenv("TARNEL_APP_DIR")));
    if (sent)
        *sent = recorder.statements();
    return p;
}

} // namespace

class UpgradePlanTest : public QObject {
    Q_OBJECT

private slots:
    // Static, so the temporary folder outlives initTestCase and its path in TARNEL_APP_DIR stays
    // valid for every test and for programs the tests start. The reporter collects errors instead
    // of showing them.
    void initTestCase()
    {
        testing::useSandboxServer();
        desktop::ErrorReporter::instance().configure(QStringLiteral("schema-upgrade"),
                                                     desktop::ErrorReporter::Mode::Collect);
        static QTemporaryDir appDir;
        qputenv("TARNEL_APP_DIR", appDir.path().toUtf8());
    }

    // setup picks a database state, pending is what the plan must report, and actions, when
    // non-empty, is the expected per-action verdicts of steps 9 and 24 in the first pass.
    void planListsWhatTheRunThenSends_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("pending");
        // The actions of steps with several, in baza: "step:verdict,verdict;..."
        QTest::addColumn<QString>("actions");
        // On a fresh baza every action of both steps acts: two in step 9, five in step 24.
        QTest::newRow("fresh baza") << "fresh" << true << "9:acts,acts;24:acts,acts,acts,acts,acts";
        QTest::newRow("fresh baza and baza1") << "fresh1" << true << "";
        QTest::newRow("partly upgraded") << "partly" << true << "";
        // The cut setup's extra SQL provides the first action of each step ahead of time, so only
        // those read "in place".
        QTest::newRow("cut inside steps 9 and 24")
            << "cut" << true << "9:in place,acts;24:in place,acts,acts,acts,acts";
        QTest::newRow("cut inside steps 46 and 9 of baza1") << "cut1" << true << "";
        QTest::newRow("sample") << "sample" << true << "";
        // After a full run, every action of both steps reads "in place" and nothing is pending.
        QTest::newRow("sample, upgraded")
            << "upgraded" << false << "9:in place,in place;24:in place,in place,in place,in place,in place";
        QTest::newRow("upgraded, version not stamped") << "unstamped" << true << "";
        // Documents without a guarantee: a cut inside the update while the
        // version is not stamped, documents of the application once it is.
        QTest::newRow("cut inside the guarantee update")
            << "cut update" << true << "9:in place,in place;24:in place,in place,in place,acts,in place";
        QTest::newRow("stamped, documents without a guarantee")
            << "stamped nulls" << false << "9:in place,in place;24:in place,in place,in place,in place,in place";
        QTest::newRow("newer version stamped") << "newer" << false << "";
    }
    void planListsWhatTheRunThenSends()
    {
        QFETCH(QString, setup);
        QFETCH(bool, pending);
        QFETCH(QString, actions);
        // The setups are independent ifs, so each row names exactly one path through them, and
        // later blocks may build on earlier ones (sample, then run).
        if (setup == QLatin1String("cut"))
            resetDatabases(
                false,
                QStringLiteral(
                    "ALTER TABLE baza.korisnik ADD COLUMN upravitel varchar(50) NOT NULL DEFAULT '.',"
                    "  ADD COLUMN upravitell varchar(50) NOT NULL DEFAULT '.';"
                    " CREATE TABLE baza.garancii (Id int(11) NOT NULL auto_increment, rb int(11) NULL, broj varchar(30) NULL,"
                    "  vazido date NULL, iznos int(11) NULL, procent int(11) NULL, PRIMARY KEY (Id)) ENGINE=MyISAM;"));
        if (setup == QLatin1String("fresh"))
            resetDatabases(false, {});
        if (setup == QLatin1String("fresh1"))
            resetDatabases(true, {});
        // Part of the upgrade is already present in both baza and baza1, so the plan must mix
        // in-place and acting steps in each pass.
        if (setup == QLatin1String("partly"))
            resetDatabases(true,
                           QStringLiteral("ALTER TABLE baza.profakturi ADD COLUMN izjava tinyint(1) NOT NULL;"
                                          " INSERT INTO baza.ci VALUES (1014, 'ЦИ СКОПЈЕ 4');"
                                          " CREATE TABLE baza1.tekstovi (Id int) ENGINE=MyISAM;"
                                          " ALTER TABLE baza1.pecatenje ADD COLUMN specdavacki int(1) NULL;"));
        // The first part of steps 46 (baza) and 9 (baza1) there, the rest not.
        if (setup == QLatin1String("cut1"))
            resetDatabases(
                true,
                QStringLiteral("CREATE TABLE baza.proizvodi (Id int) ENGINE=MyISAM;"
                               " ALTER TABLE baza1.korisnik ADD COLUMN upravitel varchar(50) NOT NULL DEFAULT '.';"));
        // These three start from the sample data instead of resetDatabases. upgraded and unstamped
        // then take one full run.
        if (setup == QLatin1String("sample") || setup == QLatin1String("upgraded")
            || setup == QLatin1String("unstamped"))
            testing::loadSample();
        if (setup == QLatin1String("upgraded") || setup == QLatin1String("unstamped")) {
            Outcomes ignored;
            runUpgrade(ignored);
        }
        // Rolling the version back leaves only the stamp to do, which still counts as pending.
        if (setup == QLatin1String("unstamped"))
            testing::runSql(QStringLiteral("UPDATE test.ver SET ver='21.11.05'"));
        // These start from a bare baza plus two sbroj rows with only Sbr and stfirma set, fully
        // upgraded, and then each changes one thing.
        const bool upgradedBaza = setup == QLatin1String("cut update") || setup == QLatin1String("stamped nulls")
            || setup == QLatin1String("newer");
        if (upgradedBaza) {
            resetDatabases(false,
                           QStringLiteral("INSERT INTO baza.sbroj (Sbr, stfirma) VALUES ('2', 'b'), ('3', 'c');"));
            Outcomes ignored;
            runUpgrade(ignored);
        }
        // Nulls garancijarb on the two added rows and unstamps the version. As the row expects,
        // only the fourth action of step 24 acts again.
        if (setup == QLatin1String("cut update"))
            testing::runSql(QStringLiteral("UPDATE baza.sbroj SET garancijarb=NULL WHERE id>1;"
                                           " UPDATE test.ver SET ver='21.11.05'"));
        // The same nulls with the version still stamped are taken as the application's own
        // documents, so nothing is pending.
        if (setup == QLatin1String("stamped nulls"))
            testing::runSql(QStringLiteral("UPDATE baza.sbroj SET garancijarb=NULL WHERE id>1"));
        if (setup == QLatin1String("newer"))
            testing::runSql(QStringLiteral("UPDATE test.ver SET ver='23.01.01'"));

        // The digest before planning is compared with the one after, to show the plan changed
        // nothing in any of the three databases.
        const QStringList before =
            testing::databaseDigest({QStringLiteral("baza"), QStringLiteral("baza1"), QStringLiteral("test")});
        QStringList planSent;
        const upgrade::UpgradePlan p = plan(&planSent);
        QCOMPARE(testing::databaseDigest({QStringLiteral("baza"), QStringLiteral("baza1"), QStringLiteral("test")}),
                 before);
        // QVERIFY2 prints the offending statement when a non-read was sent.
        for (const QString& s : planSent)
            QVERIFY2(testing::isRead(s), qPrintable(s));
        QCOMPARE(p.pending(), pending);
        // A newer version is left as it is, in the text and the JSON too.
        const bool newer = setup == QLatin1String("newer");
        QCOMPARE(p.versionNewer, newer);
        QCOMPARE(p.json()[QStringLiteral("version")][QStringLiteral("newer")].toBool(), newer);
        // With a newer version there are no stamp statements, and the text must say the database
        // is left alone. 22.02.13 is the target the text names.
        if (newer)
            QVERIFY(p.stamp.isEmpty()
                    && p.text().contains(QStringLiteral("version (test.ver): the database is at 23.01.01, newer than "
                                                        "this upgrade (22.02.13); left alone")));
        // Only steps 9 and 24 are collected, joined as "9:acts,acts;24:…", and compared with the
        // row's string.
        if (!actions.isEmpty()) {
            QStringList shown;
            for (const upgrade::PlannedStep& st : p.passes.first().steps) {
                QStringList verdicts;
                for (const upgrade::PlannedAction& a : st.actions)
                    verdicts << (a.acts ? QStringLiteral("acts") : QStringLiteral("in place"));
                if (st.number == 9 || st.number == 24)
                    shown << QStringLiteral("%1:%2").arg(st.number).arg(verdicts.join(QLatin1Char(',')));
            }
            QCOMPARE(shown.join(QLatin1Char(';')), actions);
        }

        // Records the real run right after the plan. After reads are removed, the run's step
        // outcomes and its writes must equal the plan's, in the same order.
        testing::StatementRecorder recorder;
        Outcomes outcomes;
        runUpgrade(outcomes);
        QStringList runChanges = recorder.statements();
        runChanges.removeIf(testing::isRead);
        QCOMPARE(plannedOutcomes(p), outcomes.list);
        QCOMPARE(plannedChanges(p), runChanges);

        // After the run, the plan has nothing left to do.
        QVERIFY(!plan().pending());
    }

    // The plan of the sample, text and JSON, as an administrator reads it.
    void samplePlanAsGoldenFiles()
    {
        // Exit code 2 marks pending work for both the text and the JSON form.
        testing::loadSample();
        const QStringList plan{QStringLiteral("--plan")};
        // The folder the plan names, the same in every build.
        QProcessEnvironment backups;
        // A fixed backup folder keeps the golden output the same on every machine.
        backups.insert(QStringLiteral("TARNEL_BACKUP_FOLDER"), QStringLiteral("/var/backups/tarnel"));
        const testing::ProgramRun text = testing::runProgram(QStringLiteral("schema-upgrade"), plan, backups);
        QCOMPARE(text.exitCode, 2);
        const testing::ProgramRun json = testing::runProgram(QStringLiteral("schema-upgrade"),
                                                             plan + QStringList{QStringLiteral("--json")}, backups);
        QCOMPARE(json.exitCode, 2);
        const QString golden = QStringLiteral("tests/schema-upgrade/golden/sample-plan.");
        // An empty difference means the output matched the golden file.
        QCOMPARE(testing::differenceFromGolden(text.standardOutput, golden + QStringLiteral("txt")), QString());
        QCOMPARE(testing::differenceFromGolden(json.standardOutput, golden + QStringLiteral("json")), QString());
    }

    void exitCodesAndJson()
    {
        testing::loadSample();
        const testing::ProgramRun pending =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan")});
        // Pending work gives exit code 2 and nothing on standard error.
        QCOMPARE(pending.exitCode, 2);
        QCOMPARE(pending.standardError, QString());
        const testing::ProgramRun json =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan"), QStringLiteral("--json")});
        QCOMPARE(json.exitCode, 2);

        // The JSON holds what the text says: each database, each step with
        // its verdict and statements, in order, and the version.
        QJsonParseError error;
        // The parse error is checked right after, so an invalid JSON output fails here instead of
        // yielding an empty object.
        const QJsonObject doc = QJsonDocument::fromJson(json.standardOutput.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.value(QStringLiteral("pending")).toBool(), true);
        QStringList fromJson;
        // Flattens the JSON into the same lines the text parser below produces: database name,
        // "number verdict", "holder: text" per statement, then the version and its statements.
        for (const QJsonValue d : doc.value(QStringLiteral("databases")).toArray()) {
            fromJson << d[QStringLiteral("database")].toString();
            for (const QJsonValue s : d[QStringLiteral("steps")].toArray()) {
                fromJson << QStringLiteral("%1 %2")
                                .arg(s[QStringLiteral("number")].toInt())
                                .arg(s[QStringLiteral("verdict")].toString());
                for (const QJsonValue st : s[QStringLiteral("statements")].toArray())
                    fromJson << st[QStringLiteral("holder")].toString() + QStringLiteral(": ")
                            + st[QStringLiteral("text")].toString();
            }
        }
        const QJsonObject version = doc.value(QStringLiteral("version")).toObject();
        fromJson << QStringLiteral("version %1 %2")
                        .arg(version[QStringLiteral("now")].toString(), version[QStringLiteral("after")].toString());
        for (const QJsonValue st : version[QStringLiteral("statements")].toArray())
            fromJson << st[QStringLiteral("holder")].toString() + QStringLiteral(": ")
                    + st[QStringLiteral("text")].toString();
        // Requiring more than 100 entries keeps an empty or near-empty output on both sides from
        // passing the comparison below.
        QCOMPARE(fromJson.size() > 100, true);

        // The expected text layout: a database name alone on a line, and step lines indented with
        // the number, two spaces and a verdict. Statement lines are indented fourteen spaces as
        // "holder: text", and the version line uses an arrow. Lines matching none of these are
        // skipped.
        static const QRegularExpression database(QStringLiteral("^(baza1?)$"));
        static const QRegularExpression stepLine(QStringLiteral("^ +(\\d+)  (acts|completes|in place|every start)"));
        static const QRegularExpression statementLine(QStringLiteral("^ {14}(\\S+: .*)$"));
        static const QRegularExpression versionLine(QStringLiteral("^version \\(test.ver\\): (\\S+) → (\\S+)$"));
        QStringList fromText;
        for (const QString& line : pending.standardOutput.split(QLatin1Char('\n'))) {
            if (auto m = database.match(line); m.hasMatch())
                fromText << m.captured(1);
            else if (auto m = stepLine.match(line); m.hasMatch())
                fromText << m.captured(1) + QLatin1Char(' ') + m.captured(2);
            else if (auto m = statementLine.match(line); m.hasMatch())
                fromText << m.captured(1);
            else if (auto m = versionLine.match(line); m.hasMatch())
                fromText << QStringLiteral("version %1 %2").arg(m.captured(1), m.captured(2));
        }
        QCOMPARE(fromText, fromJson);
        // Before the run, the text shows the move from the stamped 21.11.05 to the target
        // 22.02.13.
        QVERIFY(pending.standardOutput.contains(QStringLiteral("version (test.ver): 21.11.05 → 22.02.13")));

        // Up to date after the run; an unreachable server is an error.
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")});
        // An unattended run ends with 0, and the plan after it reports nothing to do, also with 0.
        QCOMPARE(run.exitCode, 0);
        const testing::ProgramRun done =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan")});
        QCOMPARE(done.exitCode, 0);
        QVERIFY(done.standardOutput.contains(QStringLiteral("nothing to do")));
        QProcessEnvironment down;
        // Port 1 makes the connection fail. The program must end with 1, put its message on
        // standard error prefixed with its name, and write nothing to standard output.
        down.insert(QStringLiteral("TARNEL_DB_PORT"), QStringLiteral("1"));
        const testing::ProgramRun unreachable =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan")}, down);
        QCOMPARE(unreachable.exitCode, 1);
        QVERIFY(unreachable.standardError.startsWith(QStringLiteral("schema-upgrade: Cannot connect")));
        QCOMPARE(unreachable.standardOutput, QString());
    }

    // files are created in a fresh application folder, where a trailing '/' makes a folder instead
    // of a file. expected is a substring the plan output must contain.
    void executableSwapIsReportedNotDone_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing staged") << QStringList{"tarnelII.exe"} << "executable: nothing staged";
        QTest::newRow("staged") << QStringList{"tarnelII.exe", "tarnelII._"}
                                << "executable: tarnelII._ is staged and would";
        QTest::newRow("staged name is a folder") << QStringList{"tarnelII.exe", "tarnelII._/"} << "is not a file";
    }
    void executableSwapIsReportedNotDone()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString& f : files) {
            // A name ending in '/' becomes a folder. Other names become files whose content is
            // their own name.
            if (f.endsWith(QLatin1Char('/'))) {
                QDir(dir.path()).mkdir(f);
                continue;
            }
            QFile file(dir.filePath(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(f.toUtf8());
        }
        QProcessEnvironment env;
        // Points the program at this folder only, so the staged file under test is the only one it
        // sees.
        env.insert(QStringLiteral("TARNEL_APP_DIR"), dir.path());
        const testing::ProgramRun p =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan")}, env);
        // Whatever the databases need, the staged file counts as no pending work.
        QVERIFY(p.exitCode == 0 || p.exitCode == 2);
        QVERIFY2(p.standardOutput.contains(expected), qPrintable(p.standardOutput.right(400)));
        // Nothing moved.
        QStringList now = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        QStringList names;
        for (const QString& f : files)
            names << QString(f).remove(QLatin1Char('/'));
        names.sort();
        QCOMPARE(now, names);
    }
};

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(UpgradePlanTest)
#include "test_upgrade_plan.moc"
