// Stored values that do not fit the types the upgrade gives their columns:
// the plan lists them with their keys and says what the server will do; a
// run on a server without strict mode reports every warning the server
// raises and ends with exit code 4; a strict server refuses the step, and
// the run's message names the rows. A run that meets no such value sends
// exactly its usual statements.

#include "dbaccess/settings.h"
#include "desktop/errorreporter.h"
#include "schema-upgrade/statusarea.h"
#include "schema-upgrade/upgrade.h"
#include "schema-upgrade/upgradewindow.h"
#include "support/testserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The sample, with values that do not fit: a 60-character firm name, a
// NULL description, prices with six decimals (in two tables) and one beyond
// decimal(10,5).
void loadMisfits()
{
    // The sample is loaded first; the columns are then widened so the misfitting values can be
    // stored at all, each under id 9001 or 9002 so the plan can name their keys.
    testing::loadSample();
    testing::runSql(QStringLiteral("ALTER TABLE baza.sbroj MODIFY stfirma varchar(80) NOT NULL DEFAULT '';"
                                   "INSERT INTO baza.sbroj (id, Sbr, stfirma) VALUES (9001, 'X1', REPEAT('Ф', 60));"
                                   "ALTER TABLE baza.nalozi MODIFY stopis varchar(100) NULL;"
                                   "INSERT INTO baza.nalozi (Id, br, stopis) VALUES (9001, 'N1', NULL);"
                                   "ALTER TABLE baza.vgradeni MODIFY cena decimal(12,6) NOT NULL DEFAULT 0;"
                                   "INSERT INTO baza.vgradeni (id, cena) VALUES (9001, 1.123456), (9002, 123456.5);"
                                   "ALTER TABLE baza.uslugi MODIFY cena decimal(12,6) NOT NULL DEFAULT 0;"
                                   "INSERT INTO baza.uslugi (id, cena) VALUES (9001, 2.000001);"));
}

// Each misfit of the fixture: what the plan says of it, and the warning a
// run on a server without strict mode reports for it.
struct Misfit {
    // The line the plan's text output must contain for this misfit.
    QString planLine;
    // The text each run must report for this misfit, on standard error after "schema-upgrade: "
    // and in the window's problems list.
    QString warning;
};
const QList<Misfit>& misfits()
{
    // The order is the order of the JSON's dataChanges, compared whole below; the two vgradeni
    // misfits both come from step 33.
    static const QList<Misfit> all{
        {QStringLiteral("would change data: sbroj.stfirma: 1 value too long for varchar(50) NOT NULL, would be cut "
                        "(id 9001)"),
         QStringLiteral("baza, step 15: Warning 1265: Data truncated for column 'stfirma' at row")},
        {QStringLiteral("would change data: nalozi.stopis: 1 value NULL, which varchar(250) NOT NULL refuses: would be "
                        "replaced by an empty text (Id 9001)"),
         QStringLiteral("baza, step 32: Warning 1265: Data truncated for column 'stopis' at row")},
        {QStringLiteral("would change data: vgradeni.cena: 1 value rounded to 5 decimals (id 9001)"),
         QStringLiteral("baza, step 33: Note 1265: Data truncated for column 'cena' at row")},
        {QStringLiteral("would change data: vgradeni.cena: 1 value out of range for decimal(10,5) NOT NULL, would be "
                        "clamped (id 9002)"),
         QStringLiteral("baza, step 33: Warning 1264: Out of range value for column 'cena' at row")},
        {QStringLiteral("would change data: uslugi.cena: 1 value rounded to 5 decimals (id 9001)"),
         QStringLiteral("baza, step 34: Note 1265: Data truncated for column 'cena' at row")},
    };
    return all;
}

// An environment whose TARNEL_APP_DIR is the test's temporary folder, given to each program run.
QProcessEnvironment applicationFolder(const QTemporaryDir& dir)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("TARNEL_APP_DIR"), dir.path());
    return env;
}

} // namespace

class DataConversionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testing::useSandboxServer(); }

    void withoutStrictModeThePlanListsEachMisfitAndTheRunReportsItsWarnings()
    {
        loadMisfits();
        // The server's global sql_mode is set without any strict flag for this test.
        testing::GlobalSqlMode mode(QStringLiteral("NO_ENGINE_SUBSTITUTION"));
        QTemporaryDir app;
        const testing::ProgramRun plan =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan")}, applicationFolder(app));
        // Exit code 2 means the plan has pending changes; the later plan with nothing left ends
        // with 0.
        QCOMPARE(plan.exitCode, 2);
        for (const Misfit& m : misfits())
            QVERIFY2(plan.standardOutput.contains(m.planLine), qPrintable(m.planLine + "\n" + plan.standardOutput));
        QVERIFY(plan.standardOutput.contains(
            QStringLiteral("the server's sql_mode is not strict: it would store them changed, with a warning")));
        // The JSON: each step's dataChanges, the same lines as the text.
        const testing::ProgramRun json =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan"), QStringLiteral("--json")},
                                applicationFolder(app));
        QCOMPARE(json.exitCode, 2);
        QStringList fromJson;
        const QJsonObject doc = QJsonDocument::fromJson(json.standardOutput.toUtf8()).object();
        // Walks databases, then steps, then dataChanges; every step that lists a change must also
        // say in onDataChange that it does not stop the run, since the server is not strict.
        for (const QJsonValue d : doc[QStringLiteral("databases")].toArray())
            for (const QJsonValue st : d[QStringLiteral("steps")].toArray())
                for (const QJsonValue c : st[QStringLiteral("dataChanges")].toArray()) {
                    QCOMPARE(st[QStringLiteral("onDataChange")][QStringLiteral("stopsTheRun")], QJsonValue(false));
                    fromJson << QStringLiteral("would change data: ") + c[QStringLiteral("text")].toString();
                }
        QStringList fromText;
        for (const Misfit& m : misfits())
            fromText << m.planLine;
        QCOMPARE(fromJson, fromText);
        // The second change of the step at index 32 is the out-of-range price, and its keys hold
        // only 9002.
        QCOMPARE(doc[QStringLiteral("databases")][0][QStringLiteral("steps")][32][QStringLiteral("dataChanges")][1]
                    [QStringLiteral("keys")],
                 QJsonValue(QJsonArray{QStringLiteral("9002")}));

        const testing::ProgramRun run = testing::runProgram(QStringLiteral("schema-upgrade"),
                                                            {QStringLiteral("--unattended")}, applicationFolder(app));
        // Exit code 4: the run completed, but the server changed stored values.
        QCOMPARE(run.exitCode, 4);
        for (const Misfit& m : misfits())
            QVERIFY2(run.standardError.contains(QStringLiteral("schema-upgrade: ") + m.warning),
                     qPrintable(m.warning + "\n" + run.standardError));
        QVERIFY(run.standardError.contains(
            QStringLiteral("completed, but the server changed stored values while converting them")));
        QVERIFY(run.standardOutput.contains(QStringLiteral("warnings from the server while converting stored values")));
        auto c = testing::connect();
        // The name is cut to varchar(50), giving 50 characters, and 123456.5 is clamped to the
        // largest value of decimal(10,5), 99999.99999.
        QCOMPARE(testing::scalar(*c, QStringLiteral("SELECT CHAR_LENGTH(stfirma) FROM sbroj WHERE id=9001")),
                 QStringLiteral("50"));
        QCOMPARE(testing::scalar(*c, QStringLiteral("SELECT cena FROM vgradeni WHERE id=9002")),
                 QStringLiteral("99999.99999"));

        // Converted once: the next plan finds nothing to change.
        const testing::ProgramRun after =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan")}, applicationFolder(app));
        // The values now fit their new types, so the plan lists no data change and nothing is
        // pending.
        QVERIFY2(!after.standardOutput.contains(QStringLiteral("would change data")), qPrintable(after.standardOutput));
        QCOMPARE(after.exitCode, 0);
        // A value that would change makes the plan pending although every
        // guarded step is in place.
        testing::runSql(QStringLiteral("ALTER TABLE baza.uslugi MODIFY cena decimal(12,6) NOT NULL DEFAULT 0;"
                                       "INSERT INTO baza.uslugi (id, cena) VALUES (9002, 4.000004);"));
        const testing::ProgramRun pending =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan")}, applicationFolder(app));
        QCOMPARE(pending.exitCode, 2);
        QVERIFY2(pending.standardOutput.contains(
                     QStringLiteral("would change data: uslugi.cena: 1 value rounded to 5 decimals (id 9002)")),
                 qPrintable(pending.standardOutput));
    }

    void aStrictServerStopsAtTheStepAndTheMessageNamesTheRows()
    {
        loadMisfits();
        // With STRICT_ALL_TABLES the server refuses a value that does not fit instead of changing
        // it.
        testing::GlobalSqlMode mode(QStringLiteral("STRICT_ALL_TABLES"));
        QTemporaryDir app;
        const testing::ProgramRun plan =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan")}, applicationFolder(app));
        QCOMPARE(plan.exitCode, 2);
        QVERIFY(plan.standardOutput.contains(misfits().first().planLine));
        QVERIFY(plan.standardOutput.contains(QStringLiteral(
            "the server's sql_mode is strict: it refuses the statement, and the run would stop at this step")));
        // A rounding the server makes in every mode.
        QVERIFY(plan.standardOutput.contains(
            misfits().last().planLine
            + QStringLiteral("\n              the server rounds them in every sql_mode, with a note")));

        const testing::ProgramRun run = testing::runProgram(QStringLiteral("schema-upgrade"),
                                                            {QStringLiteral("--unattended")}, applicationFolder(app));
        // Exit code 1: the run stops at the refused step, and the message names the misfit's
        // table, column and key, and the action AlterSbroj.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains(QStringLiteral(
                     "stored values that do not fit the new type: sbroj.stfirma: 1 value too long for varchar(50) "
                     "NOT NULL, would be cut (id 9001)")),
                 qPrintable(run.standardError));
        QVERIFY2(run.standardError.contains(QStringLiteral("in AlterSbroj)")), qPrintable(run.standardError));
        auto c = testing::connect();
        // The refused statement left the 60-character name unchanged.
        QCOMPARE(testing::scalar(*c, QStringLiteral("SELECT CHAR_LENGTH(stfirma) FROM sbroj WHERE id=9001")),
                 QStringLiteral("60"));
    }

    // The window keeps the list open at the end of the run; without
    // warnings it sends no SHOW WARNINGS and closes as before.
    void theWindowListsTheWarningsAtTheEnd_data()
    {
        QTest::addColumn<bool>("withMisfits");
        QTest::newRow("sample") << false;
        QTest::newRow("sample with values that do not fit") << true;
    }
    void theWindowListsTheWarningsAtTheEnd()
    {
        QFETCH(bool, withMisfits);
        if (withMisfits)
            loadMisfits();
        else
            testing::loadSample();
        testing::GlobalSqlMode mode(QStringLiteral("NO_ENGINE_SUBSTITUTION"));
        QTemporaryDir app;
        // Set in this process, because the Upgrade built below runs in the test and finds its
        // folder through db::Settings::applicationFolder().
        qputenv("TARNEL_APP_DIR", app.path().toUtf8());
        desktop::ErrorReporter::instance().configure(QStringLiteral("schema-upgrade"),
                                                     desktop::ErrorReporter::Mode::Collect);
        upgrade::Upgrade run(db::Settings::applicationFolder());
        upgrade::UpgradeWindow window(run);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        testing::StatementRecorder recorder;
        // The click runs the whole upgrade: its state is checked right after, with no wait.
        QTest::mouseClick(window.continueButton(), Qt::LeftButton);
        QCOMPARE(run.state(), upgrade::Upgrade::State::Completed);
        // Only the statements sent on MyConnection1 are counted.
        const QStringList shown = recorder.statements(QStringLiteral("MyConnection1"));
        const qsizetype showWarnings = shown.count(QStringLiteral("SHOW WARNINGS"));
        if (!withMisfits) {
            QCOMPARE(showWarnings, 0);
            // Without warnings the window has closed itself and the run ends with 0.
            QVERIFY(!window.isVisible());
            QCOMPARE(run.exitCode(), 0);
            return;
        }
        // Once after each of the four statements the server warned about.
        QCOMPARE(showWarnings, 4);
        QVERIFY(window.isVisible() && window.closeButton()->isVisible());
        QCOMPARE(run.exitCode(), upgrade::Upgrade::kStoredValuesChanged);
        // The problems label of the status area holds each misfit's warning.
        const QString list = window.statusArea()->problemsLabel()->text();
        for (const Misfit& m : misfits())
            QVERIFY2(list.contains(m.warning), qPrintable(list));
        window.closeButton()->click();
    }
};

QTEST_MAIN(DataConversionsTest)
#include "test_data_conversions.moc"
