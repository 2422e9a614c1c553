// schema-upgrade against the throwaway server: the real window, shown on
// the offscreen platform and driven by a mouse click: the run order, the
// steps, the views and the data they correct or seed.

#include "dbaccess/error.h"
#include "desktop/errorreporter.h"
#include "dbaccess/probes.h"
#include "dbaccess/settings.h"
#include "schema-upgrade/upgraderun.h"
#include "schema-upgrade/account.h"
#include "schema-upgrade/statusarea.h"
#include "schema-upgrade/upgrade.h"
#include "schema-upgrade/upgradewindow.h"
#include "expected_statements.h"
#include "support/layout.h"
#include "support/testserver.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <optional>

using upgrade::UpgradeWindow;

namespace {

// Only statements on these two connection names are kept; those of any other connection, such as
// the test helpers' own, are dropped. windowLayout shows MyConnection1 on baza and MyConnection2
// on test.
const QString main1 = QStringLiteral("MyConnection1");
const QString main2 = QStringLiteral("MyConnection2");

// Every statement the window's connections send, with the connection's name.
class Recorder {
public:
    // With a pace, every statement waits that long first, as on a busy server.
    explicit Recorder(unsigned long paceMs = 0)
    {
        // One observer is installed for the whole process. Each kept entry is "connection|text",
        // with the text folded by testing::folded, the same folding the expected lists use.
        db::setStatementObserver([this, paceMs](const QString& connection, const QString& text) {
            if (connection == main1 || connection == main2)
                sent.append(connection + QLatin1Char('|') + testing::folded(text));
            // The pause happens for every observed statement, kept or not.
            QThread::msleep(paceMs);
        });
    }
    // Clears the observer, so the lambda capturing this is never called after the Recorder is
    // gone.
    ~Recorder() { db::setStatementObserver({}); }
    QStringList sent;
};

// The program as its main puts it together: the upgrade (MyConnection1
// connects) and its window.
struct Program {
    // upgrade is declared before window, so it is built first and the window gets a finished
    // Upgrade. Members are destroyed in reverse order, the window first.
    upgrade::Upgrade upgrade{db::Settings::applicationFolder()};
    UpgradeWindow window{upgrade};
};

// One run of the upgrade window: created, shown, its button clicked.
struct Run {
    // The Program is held by pointer so that window and upgrade keep pointing at the same objects
    // when the Run is returned by value.
    std::unique_ptr<Program> program;
    UpgradeWindow* window = nullptr;
    upgrade::Upgrade* upgrade = nullptr;
    QStringList sent;
    QStringList errors;
    bool closed() const { return !window->isVisible(); }
    // The last statement of the run's work: every run that took the
    // maintenance lock ends by releasing it, completed or failed.
    QString lastOfTheWork() const
    {
        // Needs at least two entries, ending with the lock release. Otherwise it returns a message
        // with the last 300 characters sent, so a failing QCOMPARE shows where the run stopped.
        if (sent.size() < 2 || sent.last() != main1 + QLatin1Char('|') + expected::releaseLock)
            return QStringLiteral("(the lock was not released at the end: %1)")
                .arg(sent.join(QLatin1Char('\n')).right(300));
        // The entry just before the release: the stamp for a complete run, the failing statement
        // for a failed one.
        return sent.at(sent.size() - 2);
    }
};

Run clickContinue()
{
    Run run;
    // Clears errors left by an earlier test, so run.errors holds only this run's reports.
    desktop::ErrorReporter::instance().clear();
    run.program = std::make_unique<Program>();
    run.window = &run.program->window;
    run.upgrade = &run.program->upgrade;
    run.window->show();
    // A window that is not exposed only causes a warning; the click below is still made.
    if (!QTest::qWaitForWindowExposed(run.window))
        qWarning("the window was not exposed");
    // The Recorder starts after showing, so statements sent while creating and showing the Program
    // are not in run.sent. The tests rely on the click returning only once the run has ended,
    // since the list is copied right after it.
    Recorder recorder;
    QTest::mouseClick(run.window->continueButton(), Qt::LeftButton);
    // Copied before the Recorder is destroyed at the end of this function.
    run.sent = recorder.sent;
    run.errors = desktop::ErrorReporter::instance().reported();
    return run;
}

QString readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(f.readAll());
}

QString preUpgradeSchema()
{
    // Read once per process; every reset uses the same text.
    static const QString schema = readFile(QStringLiteral(SCHEMA_UPGRADE_TEST_DIR "/pre-upgrade.sql"));
    return schema;
}

// A few rows every company database of these tests holds.
QString commonRows(const QString& tag)
{
    // The tag tells the baza rows from the baza1 rows: with "A" the guarantee number is "BG-A" and
    // the firm name ends in " A". The first document's stfirma is a prefix of the stfirmi row and
    // the second's matches no firm, so the loop changes one and leaves the other.
    return QStringLiteral("INSERT INTO Norma (idnm, opis) VALUES (1, 'norm'), (2, 'norm');"
                          "INSERT INTO zemja VALUES ('HR', 'Хрватска', 'CEFTA'), ('MK', 'Македонија', 'MK');"
                          "INSERT INTO ci VALUES (1011, 'ЦИ СКОПЈЕ 1'), (5555, 'ЦИ ТЕСТ');"
                          "INSERT INTO korisnik (ime, odobrenie, brgar, vazido, garancija, procent)"
                          "  VALUES ('Тарнел %1', 'OD-1', 'BG-%1', '2022-12-31', 3000000, 50);"
                          "INSERT INTO stfirmi (ime) VALUES ('Acme Trading %1');"
                          "INSERT INTO sbroj (Sbr, ci, data, stfirma) VALUES ('22MK0001', 1011, '2022-01-10', 'Acme'),"
                          "  ('0042', 1011, '2021-12-01', 'Nobody');")
        .arg(tag);
}

// Fresh databases: baza (and baza1) before the upgrade, test.ver with `verRows`.
void resetDatabases(bool withBaza1, const QString& bazaRows, const QString& baza1Rows = {},
                    const QStringList& verRows = {QStringLiteral("21.11.05")})
{
    // Everything goes in one runSql. All three databases are dropped and recreated in cp1251: baza
    // with the pre-upgrade schema and bazaRows, baza1 only when asked, and test.ver with one row
    // per verRows entry. An empty verRows leaves ver empty.
    QString sql = QStringLiteral("DROP DATABASE IF EXISTS baza; DROP DATABASE IF EXISTS baza1;"
                                 " DROP DATABASE IF EXISTS test;"
                                 " CREATE DATABASE baza CHARACTER SET cp1251; USE baza;\n")
        + preUpgradeSchema() + bazaRows;
    if (withBaza1)
        sql += QStringLiteral("\nCREATE DATABASE baza1 CHARACTER SET cp1251; USE baza1;\n") + preUpgradeSchema()
            + baza1Rows;
    sql += QStringLiteral("\nCREATE DATABASE test CHARACTER SET cp1251; USE test;"
                          " CREATE TABLE ver (ver varchar(10) DEFAULT NULL) ENGINE=MyISAM DEFAULT CHARSET=cp1251;");
    for (const QString& v : verRows)
        sql += QStringLiteral(" INSERT INTO ver VALUES ('%1');").arg(v);
    testing::runSql(sql);
}

// baza gets the rows tagged "A" and baza1, when present, those tagged "B".
void resetStandard(bool withBaza1)
{
    resetDatabases(withBaza1, commonRows(QStringLiteral("A")), commonRows(QStringLiteral("B")));
}

// The per-name statements of the step 18 loop on MyConnection1. Their number depends on the data,
// so compareStatements drops them and the tests that care count them separately.
bool isLoopStatement(const QString& entry)
{
    return entry.startsWith(main1 + QStringLiteral("|select * from stfirmi where ime like "))
        || entry.startsWith(main1 + QStringLiteral("|update sbroj set stfirma="));
}

// The statements a run sends, from the independent copy of the statements:
// the probe for the version table, the main pass (with the version query
// opened after step 1), the schema probe
// for baza1, the second pass (steps 1 to 46, 48, 47) when `withBaza1`, then
// the stamp; the window's run takes the maintenance lock before all this
// and releases it after. `acts` tells whether a guarded step finds its guard
// absent. Entries starting with "~" are regular expressions. The per-name
// statements of the loop (step 18) are left out.
QStringList expectedStatements(bool withBaza1, const std::function<bool(int step, bool second)>& acts,
                               bool stampChangesTheRow = true, bool fromTheWindow = true)
{
    // Steps come in number order; the second pass below picks step n as steps.at(n - 1).
    const QList<expected::Step> steps = expected::steps();
    QStringList out;
    // Only a run from the window takes the maintenance lock. A run started directly, as in
    // runReportsEachStepToItsObserver, sends neither the lock statements nor the release.
    if (fromTheWindow)
        out << main1 + QLatin1Char('|') + expected::takeLock << main1 + QLatin1Char('|') + expected::shortIdleTimeout;
    for (const auto& read : expected::preflight())
        out << main1 + QLatin1Char('|') + read.text;
    out << main1 + QLatin1Char('|') + expected::versionTable;
    // A row that already holds the version is stamped already.
    const bool stamped = !stampChangesTheRow;
    // On the second pass only probes are rewritten to name baza1, since their text names the
    // schema. Every other statement runs unchanged after USE `baza1`.
    const auto inPass = [](QString text, bool probe, bool second) {
        if (second && probe)
            text.replace(QStringLiteral("table_schema='baza'"), QStringLiteral("table_schema='baza1'"));
        return main1 + QLatin1Char('|') + text;
    };
    auto runStep = [&](const expected::Step& s, bool second) {
        // Unconditional steps send no guard. Every other kind sends its guard first, rewritten for
        // baza1 when it is a probe in the second pass.
        if (s.kind != QLatin1String("unconditional"))
            out << inPass(s.guardText, s.kind == QLatin1String("probe"), second);
        // Unconditional and loop steps always act; a guarded step acts when acts(number, second)
        // says its guard was absent.
        const bool acting =
            s.kind == QLatin1String("unconditional") || s.kind == QLatin1String("loop") || acts(s.number, second);
        // A step that does not act still sends each later guard. Guards marked untilStamped are
        // the exception once the version is stamped: they are not read at all.
        if (!acting) {
            // Every later action of the step finds its effect in place too.
            for (const expected::LaterGuard& g : s.laterGuards)
                if (!(g.untilStamped && stamped))
                    out << inPass(g.text, g.probe, second);
            return;
        }
        for (const expected::Action& a : s.actions) {
            // The loop's own statements are left out here, matching isLoopStatement's removal of
            // them from the sent list.
            if (a.loop)
                continue;
            // An action without a holder name is a pattern. The first character of its text is
            // dropped, and the rest must match right after the escaped "MyConnection1|" prefix,
            // anchored at the start.
            if (a.main.isEmpty())
                out << QStringLiteral("~^") + QRegularExpression::escape(main1 + QLatin1Char('|')) + a.text.mid(1);
            else
                out << main1 + QLatin1Char('|') + testing::folded(a.text);
        }
    };
    for (const expected::Step& s : steps) {
        runStep(s, false);
        // The version query on MyConnection2 opens right after step 1 of the main pass, and only
        // there.
        if (s.number == 1)
            out << main2 + QStringLiteral("|select ver from ver");
    }
    // The baza1 probe is sent whether or not baza1 exists.
    out << main1 + QStringLiteral("|SELECT * FROM information_schema.schemata WHERE schema_name='baza1'");
    if (withBaza1) {
        out << main1 + QStringLiteral("|USE `baza1`");
        QList<int> order;
        // The second pass runs steps 1 to 46, then 48 before 47.
        for (int n = 1; n <= 46; ++n)
            order << n;
        order << 48 << 47;
        for (int n : order)
            runStep(steps.at(n - 1), true);
    }
    // The stamp; a row that already holds the version is not sent again.
    if (stampChangesTheRow)
        out << QStringLiteral("~^") + QRegularExpression::escape(main2 + QLatin1Char('|'))
                + QStringLiteral("(UPDATE|INSERT INTO) `ver` ");
    if (fromTheWindow)
        out << main1 + QLatin1Char('|') + expected::releaseLock;
    return out;
}

// Compares statement lists entry by entry; names the first difference.
void compareStatements(QStringList actual, const QStringList& expected)
{
    // The list is taken by value, so dropping the loop statements leaves the caller's copy alone.
    actual.removeIf(isLoopStatement);
    const qsizetype n = std::min(actual.size(), expected.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& e = expected[i];
        // An expected entry starting with "~" is a regular expression without that character; any
        // other entry must equal the sent one exactly.
        const bool same =
            e.startsWith(QLatin1Char('~')) ? QRegularExpression(e.mid(1)).match(actual[i]).hasMatch() : actual[i] == e;
        if (!same)
            QFAIL(qPrintable(QStringLiteral("statement %1 differs:\n   sent: %2\n expected: %3")
                                 .arg(i)
                                 .arg(actual[i].left(300), e.left(300))));
    }
    // When all shared entries are equal, a length difference names the first surplus entry: 50
    // sent and 52 expected prints expected[50].
    if (actual.size() != expected.size())
        QFAIL(qPrintable(QStringLiteral("%1 statements sent, %2 expected; next: %3")
                             .arg(actual.size())
                             .arg(expected.size())
                             .arg(actual.size() > n ? actual[n] : expected[n])));
}

// Columns, tables and views of baza and baza1, each in a fixed order, so two snapshots are equal
// only when the schemas match entry for entry.
QStringList schemaSnapshot(db::Connection& c)
{
    return testing::rows(c,
                         QStringLiteral(
                             "SELECT table_schema, table_name, ordinal_position, column_name, column_type, is_nullable,"
                             " IFNULL(column_default, 'NULL'), IFNULL(character_set_name, '-'), extra"
                             " FROM information_schema.columns WHERE table_schema IN ('baza', 'baza1')"
                             " ORDER BY table_schema, table_name, ordinal_position"))
        + testing::rows(
               c,
               QStringLiteral(
                   "SELECT table_schema, table_name, table_type, IFNULL(engine, '-'), IFNULL(table_collation, '-')"
                   " FROM information_schema.tables WHERE table_schema IN ('baza', 'baza1')"
                   " ORDER BY table_schema, table_name"))
        + testing::rows(c,
                        QStringLiteral("SELECT table_schema, table_name, view_definition FROM information_schema.views"
                                       " WHERE table_schema IN ('baza', 'baza1') ORDER BY table_schema, table_name"));
}

QStringList upgradedSchemas()
{
    return {QStringLiteral("baza"), QStringLiteral("baza1"), QStringLiteral("test")};
}

// Counts the entries starting with prefix. With a connection name plus "|" as prefix, that is
// every statement of that connection.
int countStarting(const QStringList& sent, const QString& prefix)
{
    int n = 0;
    for (const QString& s : sent)
        n += s.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

class SchemaUpgradeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Collect mode, so reported errors can be read back with reported() and cleared between
        // runs.
        testing::useSandboxServer();
        desktop::ErrorReporter::instance().configure(QStringLiteral("schema-upgrade"),
                                                     desktop::ErrorReporter::Mode::Collect);
        // The executable swap of every window shown here works in a folder of its own.
        static QTemporaryDir appDir;
        // The folder is static so it lives as long as the process; every later window's swap
        // reaches it through this variable.
        qputenv("TARNEL_APP_DIR", appDir.path().toUtf8());
    }

    // ------------------------------------------------------------ the window

    void windowLayout()
    {
        resetStandard(false);
        Program program;
        UpgradeWindow& w = program.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("-"));
        // A fixed size: nothing to resize.
        QCOMPARE(w.minimumSize(), w.size());
        QCOMPARE(w.maximumSize(), w.size());
        // A dialog with a title bar but without a system menu or a close, minimize or maximize
        // button; each flag is tested on its own.
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY(flags.testFlag(Qt::Dialog));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.font().pixelSize(), 11);
        // Centred on the desktop (give or take the width of a window frame).
        QVERIFY(w.screen());
        const QPoint screenCentre = w.screen()->geometry().center();
        // Within 4 pixels of the screen centre on each axis.
        QVERIFY2(std::abs(w.geometry().center().x() - screenCentre.x()) <= 4
                     && std::abs(w.geometry().center().y() - screenCentre.y()) <= 4,
                 qPrintable(QStringLiteral("window at %1,%2, screen centre %3,%4")
                                .arg(w.geometry().center().x())
                                .arg(w.geometry().center().y())
                                .arg(screenCentre.x())
                                .arg(screenCentre.y())));

        // The panels are found by object name, so renaming those objects fails the test here.
        auto* top = w.findChild<QFrame*>(QStringLiteral("topPanel"));
        auto* bottom = w.findChild<QFrame*>(QStringLiteral("bottomPanel"));
        QVERIFY(top && bottom);
        // The panels span the window's top and bottom edge; every control
        // lies within its panel, and every text shows whole.
        QCOMPARE(top->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(top->width(), w.width());
        QCOMPARE(bottom->geometry().bottomRight(), w.rect().bottomRight());
        QCOMPARE(bottom->width(), w.width());
        // Joined into one string so that a failure lists every layout problem at once.
        QCOMPARE(testing::layoutProblems(w).join(QLatin1Char('\n')), QString());
        QVERIFY(top->frameShape() != QFrame::NoFrame && bottom->frameShape() != QFrame::NoFrame);

        auto* label2 = w.findChild<QLabel*>(QStringLiteral("Label2"));
        QVERIFY(label2);
        QCOMPARE(label2->parentWidget(), top);
        QCOMPARE(label2->text(), QStringLiteral("Ќе се инсталира надградбата ... кликни на продолжи"));
        QCOMPARE(label2->font().pixelSize(), 15);
        QCOMPARE(label2->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 128, 128));
        QVERIFY(label2->isVisible() && label2->isEnabled());

        auto* button = w.findChild<QPushButton*>(QStringLiteral("continueButton"));
        QCOMPARE(button, w.continueButton());
        QCOMPARE(button->parentWidget(), bottom);
        QCOMPARE(button->text(), QStringLiteral("продолжи"));
        QCOMPARE(button->font().pixelSize(), 15);
        QVERIFY(button->font().bold());
        QVERIFY(button->isEnabled());
        // The close button stays hidden until a run fails.
        QVERIFY(!w.closeButton()->isVisible());
        // The middle stays empty until there is something to show.
        QVERIFY(!w.statusArea()->databaseLabel()->isVisible() && !w.statusArea()->stepBar()->isVisible()
                && !w.statusArea()->problemsLabel()->isVisible());

        auto* label1 = w.findChild<QLabel*>(QStringLiteral("Label1"));
        QVERIFY(label1);
        // Label1 carries the version the upgrade stamps, and is not shown.
        QCOMPARE(label1->text(), QStringLiteral("22.02.13"));
        QVERIFY(!label1->isVisible());

        // MyConnection1 is connected at creation; MyConnection2 waits for ver.
        QVERIFY(program.upgrade.components().connection1.isConnected());
        QCOMPARE(program.upgrade.components().connection1.database(), QStringLiteral("baza"));
        QVERIFY(!program.upgrade.components().connection2.isConnected());
        QCOMPARE(program.upgrade.components().connection2.database(), QStringLiteral("test"));
    }

    // The upgrade cannot be undone: no key may start it, whatever has the focus.
    void keysDoNotStartTheUpgrade()
    {
        resetStandard(false);
        desktop::ErrorReporter::instance().clear();
        Program program;
        UpgradeWindow& w = program.window;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        Recorder recorder;
        // Space, Return and Enter could press a focused button, Tab and Backtab move the focus,
        // and Escape could close a dialog.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Space,
                                  Qt::Key_Backtab, Qt::Key_Space, Qt::Key_Escape}) {
            // Each key goes to whatever has the focus at that moment, or to the window when
            // nothing has.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
            // The continue button must never receive the focus, so no key can press it.
            QVERIFY(target != w.continueButton());
            QTest::keyClick(target, key);
        }
        // Not one statement was sent; the button is still enabled, the window still open and no
        // error was reported.
        QCOMPARE(recorder.sent, QStringList());
        QVERIFY(w.continueButton()->isEnabled());
        QVERIFY(w.isVisible());
        QVERIFY(desktop::ErrorReporter::instance().reported().isEmpty());
    }

    void holdersCarryTheQuotedTextsUnderTheirNames()
    {
        resetStandard(false);
        Program program;
        // Baza1Set and ver are added to both sets, so whether holders lists them or not does not
        // affect the comparison.
        QSet<QString> expectedNames{QStringLiteral("Baza1Set"), QStringLiteral("ver")};
        // Records the name as expected, then checks the holder exists and carries the text, both
        // folded.
        auto check = [&](const QString& name, const QString& text) {
            expectedNames.insert(name);
            const db::Statement* holder = program.upgrade.components().holders.find(name);
            QVERIFY2(holder, qPrintable(QStringLiteral("no holder ") + name));
            QCOMPARE(testing::folded(holder->text()), testing::folded(text));
        };
        for (const expected::Step& s : expected::steps()) {
            if (s.kind != QLatin1String("unconditional")) {
                // Each guarded step has one guard holder per pass. A probe's second-pass text
                // names baza1 instead of baza.
                check(s.guardMain, s.guardText);
                QString second = s.guardText;
                if (s.kind == QLatin1String("probe"))
                    second.replace(QStringLiteral("table_schema='baza'"), QStringLiteral("table_schema='baza1'"));
                check(s.guardSecond, second);
            }
            for (const expected::Action& a : s.actions) {
                // Actions without a holder name are patterns and have no holder to check.
                if (a.main.isEmpty())
                    continue;
                // An action sends the same text in both passes, under two holder names.
                check(a.main, a.text);
                check(a.second, a.text);
            }
            for (const expected::LaterGuard& g : s.laterGuards) {
                check(g.main, g.text);
                QString second = g.text;
                if (g.probe)
                    second.replace(QStringLiteral("table_schema='baza'"), QStringLiteral("table_schema='baza1'"));
                check(g.second, second);
            }
        }
        // No holder beyond those the upgrade names.
        const QStringList names = program.upgrade.components().holders.names();
        QSet<QString> actual(names.cbegin(), names.cend());
        actual << QStringLiteral("Baza1Set") << QStringLiteral("ver");
        QCOMPARE(actual, expectedNames);
        // The loop's two statements take bound parameters under these names.
        QCOMPARE(program.upgrade.components().holders.command(QStringLiteral("AlterS")).parameterNames(),
                 (QStringList{QStringLiteral("firma"), QStringLiteral("f1")}));
        QCOMPARE(program.upgrade.components().holders.query(QStringLiteral("qFirmi")).parameterNames(),
                 QStringList{QStringLiteral("i")});
    }

    // ------------------------------------------------------------ whole runs

    void freshDatabaseEveryGuardedStepActsInOrder_data()
    {
        QTest::addColumn<bool>("withBaza1");
        QTest::newRow("baza only") << false;
        QTest::newRow("baza and baza1") << true;
    }
    void freshDatabaseEveryGuardedStepActsInOrder()
    {
        QFETCH(bool, withBaza1);
        resetStandard(withBaza1);
        const Run run = clickContinue();
        QCOMPARE(run.errors, QStringList());
        QVERIFY(run.closed());
        // A fresh database: every guarded step acts, in both passes when baza1 exists.
        compareStatements(run.sent, expectedStatements(withBaza1, [](int, bool) { return true; }));
        // The bar ended full on the last pass.
        QCOMPARE(run.window->statusArea()->databaseLabel()->text(),
                 withBaza1 ? QStringLiteral("Надградба на базата baza1") : QStringLiteral("Надградба на базата baza"));
        QCOMPARE(run.window->statusArea()->stepBar()->maximum(), 48);
        QCOMPARE(run.window->statusArea()->stepBar()->value(), 48);
        // The stamp is written once, to test, as an update of the old row.
        QCOMPARE(countStarting(run.sent, main2 + QLatin1Char('|')), 2);
        QCOMPARE(run.lastOfTheWork(),
                 main2 + QStringLiteral("|UPDATE `ver` SET `ver`='22.02.13' WHERE `ver`='21.11.05' LIMIT 1"));
        auto test = testing::connect(QStringLiteral("test"));
        QCOMPARE(testing::rows(*test, QStringLiteral("select ver from ver")), QStringList{QStringLiteral("22.02.13")});

        auto c = testing::connect();
        const QStringList schemas = withBaza1 ? QStringList{QStringLiteral("baza"), QStringLiteral("baza1")}
                                              : QStringList{QStringLiteral("baza")};
        for (const QString& db : schemas) {
            const QString tag = db == QLatin1String("baza") ? QStringLiteral("A") : QStringLiteral("B");
            auto q = [&](const QString& sql) {
                return testing::rows(*c, QString(sql).replace(QStringLiteral("DB."), db + QLatin1Char('.')));
            };
            // Norma has been emptied, although the fixture put two rows in it.
            QCOMPARE(q("select count(*) from DB.Norma"), QStringList{"0"});
            // The fixture had HR with CEFTA, and MK. The run sets HR's pref to EU and adds ME and
            // RS.
            QCOMPARE(q("select zemja, Drzava, pref from DB.zemja order by zemja"),
                     (QStringList{"HR|Хрватска|EU", "ME|Црна Гора|ME", "MK|Македонија|MK", "RS|Србија|RS"}));
            // 5555 is removed and 1014 added; 1011 is kept.
            QCOMPARE(q("select sifra, ispostava from DB.ci order by sifra"),
                     (QStringList{"1011|ЦИ СКОПЈЕ 1", "1014|ЦИ СКОПЈЕ 4"}));
            // The first document's firm name is replaced by the full stfirmi name, upper-cased.
            // The second matched no firm and keeps "Nobody". Every document points at guarantee 1.
            QCOMPARE(q("select stfirma, garancijarb from DB.sbroj order by id"),
                     (QStringList{"ACME TRADING " + tag + "|1", "Nobody|1"}));
            // The guarantee row copies number, validity, amount and percent from the korisnik row:
            // "BG-A", 2022-12-31, 3000000 and 50.
            QCOMPARE(q("select rb, broj, vazido, iznos, procent from DB.garancii"),
                     QStringList{"1|BG-" + tag + "|2022-12-31|3000000|50"});
            // Nineteen operations with Ids 1 to 19, every rb 0 and no opisDE.
            QCOMPARE(q("select count(*), min(Id), max(Id), sum(rb), count(opisDE) from DB.operacii"),
                     QStringList{"19|1|19|0|0"});
            QCOMPARE(q("select opisEN from DB.operacii where Id in (3, 11, 19) order by Id"),
                     (QStringList{"100 % test", "Commission laying  1 x 0.10", "Label TKG 5 x 0.053"}));
            QCOMPARE(q("select column_default from information_schema.columns where table_schema='" + db
                       + "' and table_name='pecatenje' and column_name='certifikatizjava'"),
                     QStringList{"'И З Ј А В У В А М'"});
            // The C++ literal doubles every backslash, so the expected text carries two
            // backslashes at each separator.
            QCOMPARE(q("select column_default from information_schema.columns where table_schema='" + db
                       + "' and table_name='korisnik' and column_name='folder'"),
                     QStringList{"'c:\\\\tarnel II\\\\backup\\\\'"});
            QCOMPARE(q("select column_name from information_schema.columns where table_schema='" + db
                       + "' and table_name='operacii' order by ordinal_position"),
                     (QStringList{"Id", "rb", "opisEN", "opisDE", "em"}));
            // The two new columns take positions 7 and 8.
            QCOMPARE(q("select column_name from information_schema.columns where table_schema='" + db
                       + "' and table_name='naloziopis' and ordinal_position in (7, 8)"),
                     (QStringList{"decade", "season"}));
            QCOMPARE(q("select table_name, table_type from information_schema.tables where table_schema='" + db
                       + "' and table_type='VIEW' order by table_name"),
                     (QStringList{"fakturiuslugi|VIEW", "multigarancija|VIEW", "saldo|VIEW"}));
            // The new tables are created empty.
            for (const char* table : {"tekstovi", "proizvodi", "proizvodinorma", "operaciinalozi", "naloziopis"})
                QCOMPARE(q(QStringLiteral("select count(*) from DB.") + table), QStringList{"0"});
        }
    }

    void databaseAlreadyAtTheVersionOnlyUnconditionalStepsAct_data()
    {
        QTest::addColumn<bool>("withBaza1");
        QTest::newRow("baza only") << false;
        QTest::newRow("baza and baza1") << true;
    }
    void databaseAlreadyAtTheVersionOnlyUnconditionalStepsAct()
    {
        QFETCH(bool, withBaza1);
        resetStandard(withBaza1);
        // A first, complete run brings the databases to the version.
        QVERIFY(clickContinue().closed());
        auto c = testing::connect();
        // A row put into Norma after the first run. An unconditional step empties the table again,
        // as the count of 0 below shows.
        testing::runSql(QStringLiteral("INSERT INTO baza.Norma (idnm) VALUES (7);"));
        const QStringList before = schemaSnapshot(*c);
        const QStringList rowsBefore =
            testing::rows(*c,
                          QStringLiteral("select (select count(*) from baza.ci), (select count(*) from baza.zemja),"
                                         " (select count(*) from baza.garancii), (select count(*) from baza.operacii),"
                                         " (select group_concat(stfirma order by id) from baza.sbroj)"));

        const Run again = clickContinue();
        QCOMPARE(again.errors, QStringList());
        QVERIFY(again.closed());
        // No guarded step acts, and with the row already at the version no stamp is sent.
        compareStatements(again.sent,
                          expectedStatements(
                              withBaza1, [](int, bool) { return false; }, false));
        // The unconditional steps act, and leave the schema as it was.
        QCOMPARE(schemaSnapshot(*c), before);
        QCOMPARE(
            testing::rows(*c,
                          QStringLiteral("select (select count(*) from baza.ci), (select count(*) from baza.zemja),"
                                         " (select count(*) from baza.garancii), (select count(*) from baza.operacii),"
                                         " (select group_concat(stfirma order by id) from baza.sbroj)")),
            rowsBefore);
        QCOMPARE(testing::scalar(*c, QStringLiteral("select count(*) from baza.Norma")), QStringLiteral("0"));
        auto test = testing::connect(QStringLiteral("test"));
        QCOMPARE(testing::rows(*test, QStringLiteral("select ver from ver")), QStringList{QStringLiteral("22.02.13")});
    }

    // The run without a window: what it records in its journal.
    void runReportsEachStepToItsObserver()
    {
        // Turns each journal entry into one line: "pass <database> <steps>", "<number> acted" or
        // "<number> in place", and finally "finished".
        struct Recording : upgrade::JournalSink {
            QStringList events;
            void record(const upgrade::JournalEntry& entry) override
            {
                namespace e = upgrade::entry;
                std::visit(maintenance::Handle{
                               [this](const e::PassStarted& p) {
                                   events << QStringLiteral("pass %1 %2").arg(p.pass->database.name).arg(p.steps);
                               },
                               [this](const e::StepDone& s) {
                                   events << QStringLiteral("%1 %2").arg(s.number).arg(
                                       s.outcome == upgrade::StepOutcome::Acted ? "acted" : "in place");
                               },
                               [this](const e::Finished&) { events << QStringLiteral("finished"); },
                           },
                           entry);
            }
        };
        const auto runOnce = [] {
            // The connections take the window's names, so the Recorder sees these statements as it
            // would the window's.
            db::Connection baza(main1, db::Settings::connection(QStringLiteral("baza")));
            db::Connection test(main2, db::Settings::connection(QStringLiteral("test")));
            upgrade::Holders holders(baza);
            // Declares every holder of the step list on baza before the run starts.
            holders.declareStepList();
            db::Query ver(test, QStringLiteral("ver"), QStringLiteral("select ver from ver"));
            db::Query baza1Set(baza, QStringLiteral("Baza1Set"), db::schemaProbe(QStringLiteral("baza1")));
            db::Query verTable(baza, expected::versionTableHolder, expected::versionTable);
            Recording recording;
            const upgrade::Journal journal{&recording};
            // The run is built without a window or an Upgrade, so it takes no maintenance lock.
            upgrade::UpgradeRun({baza, holders, ver, baza1Set, verTable}, QStringLiteral("22.02.13"), journal).run();
            return recording.events;
        };
        // Both passes report 48 steps, in each pass's own order. On a second run only
        // unconditional and loop steps act.
        const auto expected = [](bool fresh) {
            QStringList events;
            for (const upgrade::Pass* pass : {&upgrade::mainPass(), &upgrade::secondPass()}) {
                events << QStringLiteral("pass %1 48").arg(pass->database.name);
                for (const int n : pass->order) {
                    const upgrade::StepKind kind = upgrade::step(n).kind;
                    const bool acts =
                        fresh || kind == upgrade::StepKind::Unconditional || kind == upgrade::StepKind::Loop;
                    events << QStringLiteral("%1 %2").arg(n).arg(acts ? "acted" : "in place");
                }
            }
            return events << QStringLiteral("finished");
        };
        resetStandard(true);
        Recorder first;
        QCOMPARE(runOnce(), expected(true));
        // Only the first run's statements are compared, without the lock statements. The Recorder
        // keeps recording through the second run.
        compareStatements(first.sent,
                          expectedStatements(
                              true, [](int, bool) { return true; }, true, false));
        // The second run finds every guarded step already in place.
        QCOMPARE(runOnce(), expected(false));
    }

    void versionStampUpdatesTheRowOrInsertsOne_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("stamp");
        // An empty ver gets an INSERT; a row with an older version is updated, matched by its old
        // value.
        QTest::newRow("ver empty") << QStringList() << "INSERT INTO `ver` (`ver`) VALUES ('22.02.13')";
        QTest::newRow("one older row") << QStringList{"20.05.01"}
                                       << "UPDATE `ver` SET `ver`='22.02.13' WHERE `ver`='20.05.01' LIMIT 1";
    }
    void versionStampUpdatesTheRowOrInsertsOne()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, stamp);
        resetDatabases(false, commonRows(QStringLiteral("A")), {}, rows);
        const Run run = clickContinue();
        QCOMPARE(run.errors, QStringList());
        QVERIFY(run.closed());
        QCOMPARE(run.lastOfTheWork(), main2 + QLatin1Char('|') + stamp);
        QCOMPARE(countStarting(run.sent, main2 + QLatin1Char('|')), 2);
        auto test = testing::connect(QStringLiteral("test"));
        QCOMPARE(testing::rows(*test, QStringLiteral("select ver from ver")), QStringList{QStringLiteral("22.02.13")});
    }

    void windowRepaintsWhileTheRunGoes()
    {
        resetStandard(false);
        desktop::ErrorReporter::instance().clear();
        Program program;
        UpgradeWindow& w = program.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The window repaints at most once per frame: a slow run, so that
        // there are many frames whatever the machine.
        Recorder recorder(5);
        // Timer events run only when the run lets the event loop turn;
        // note how far the run had got each time.
        QList<qsizetype> sentWhenEventsRan;
        // An interval of 0 makes the timer fire whenever the event loop gets a turn. Each timeout
        // therefore marks a point where the run let events through.
        QTimer timer;
        timer.setInterval(0);
        bool closeRefused = false;
        QProgressBar* bar = w.statusArea()->stepBar();
        QList<int> barWhenEventsRan;
        // Each timeout notes how many statements had been sent and the bar's value. On the fifth
        // timeout a close is requested, and close() must return false while the run goes on.
        connect(&timer, &QTimer::timeout, &w, [&] {
            sentWhenEventsRan << recorder.sent.size();
            barWhenEventsRan << bar->value();
            // A close request from the desktop in the middle of the run.
            if (sentWhenEventsRan.size() == 5)
                closeRefused = !w.close();
        });
        timer.start();
        QTest::mouseClick(w.continueButton(), Qt::LeftButton);
        timer.stop();
        // The close request did come, and it was refused.
        QVERIFY(closeRefused);
        // The bar moved over the steps of the pass over baza, and ended full.
        QCOMPARE(w.statusArea()->databaseLabel()->text(), QStringLiteral("Надградба на базата baza"));
        QCOMPARE(bar->maximum(), 48);
        QCOMPARE(bar->value(), 48);
        // The bar never moved backwards.
        QVERIFY(std::is_sorted(barWhenEventsRan.cbegin(), barWhenEventsRan.cend()));
        // More than ten timeouts saw the bar strictly between 0 and 48, so it was repainted
        // mid-run.
        QVERIFY2(
            std::count_if(barWhenEventsRan.cbegin(), barWhenEventsRan.cend(), [](int v) { return v > 0 && v < 48; })
                > 10,
            qPrintable(QString::number(barWhenEventsRan.size())));
        // The window closes itself once the run completes.
        QVERIFY(!w.isVisible());
        const qsizetype total = recorder.sent.size();
        // More than ten timeouts came while statements were still being sent.
        QVERIFY2(std::count_if(sentWhenEventsRan.cbegin(), sentWhenEventsRan.cend(),
                               [&](qsizetype n) { return n > 0 && n < total; })
                     > 10,
                 qPrintable(QString::number(sentWhenEventsRan.size())));
    }

    // ------------------------------------------------------------ failures

    void statementFailingMidPassStopsTheRun()
    {
        resetStandard(true);
        // Dropping vgradeni makes an ALTER of the main pass fail; baza1 still has its table.
        testing::runSql(QStringLiteral("DROP TABLE baza.vgradeni;"));
        const Run run = clickContinue();
        QCOMPARE(run.errors, QStringList{QStringLiteral("Table 'baza.vgradeni' doesn't exist.")});
        // The window stays open, stopped: the button and Label2 stay disabled.
        QVERIFY(!run.closed());
        QVERIFY(!run.window->continueButton()->isEnabled());
        QVERIFY(!run.window->findChild<QLabel*>(QStringLiteral("Label2"))->isEnabled());
        // The run is over even though the window stays open.
        QVERIFY(!run.window->isRunning());
        // Nothing after the failing statement: no probe for baza1, no second pass, no stamp.
        QCOMPARE(run.lastOfTheWork(),
                 main1 + QStringLiteral("|ALTER TABLE vgradeni CHANGE COLUMN `cena` `cena` decimal(10,5) NOT NULL"));
        // Only the version query reached MyConnection2; no stamp was sent.
        QCOMPARE(countStarting(run.sent, main2 + QLatin1Char('|')), 1);
        auto c = testing::connect();
        // What ran before stays; baza1 and the version row are untouched.
        QCOMPARE(testing::scalar(*c,
                                 QStringLiteral("select count(*) from information_schema.columns where "
                                                "table_schema='baza' and table_name='kurs' and column_name='NOK'")),
                 QStringLiteral("1"));
        QCOMPARE(testing::scalar(*c,
                                 QStringLiteral("select count(*) from information_schema.columns where "
                                                "table_schema='baza1' and table_name='kurs' and column_name='NOK'")),
                 QStringLiteral("0"));
        // baza1 still holds its two Norma rows, and the version is still the old one.
        QCOMPARE(testing::scalar(*c, QStringLiteral("select count(*) from baza1.Norma")), QStringLiteral("2"));
        QCOMPARE(testing::scalar(*c, QStringLiteral("select ver from test.ver")), QStringLiteral("21.11.05"));
        // A second click does nothing.
        QTest::mouseClick(run.window->continueButton(), Qt::LeftButton);
        // Still one error, so the second click reported nothing new.
        QCOMPARE(desktop::ErrorReporter::instance().reported().size(), 1);
        // The error stays in the middle of the window; a close button is offered.
        QVERIFY(run.window->statusArea()->problemsLabel()->isVisible());
        QCOMPARE(run.window->statusArea()->problemsLabel()->text(),
                 QStringLiteral("Table 'baza.vgradeni' doesn't exist."));
        QVERIFY(run.window->closeButton()->isVisible());
        QCOMPARE(run.upgrade->exitCode(), 1);
    }

    // Closed by the user after a failure, by its button, Esc or the
    // desktop: the program reports the failure.
    void failedWindowClosedByTheUserExitsWith1_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "button";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("desktop") << "desktop";
    }
    void failedWindowClosedByTheUserExitsWith1()
    {
        QFETCH(QString, how);
        resetStandard(false);
        // Without test.ver the run is refused before its first change.
        testing::runSql(QStringLiteral("DROP TABLE test.ver;"));
        const Run run = clickContinue();
        QCOMPARE(run.errors.size(), 1);
        UpgradeWindow& w = *run.window;
        QVERIFY(w.isVisible() && run.upgrade->state() == upgrade::Upgrade::State::Failed);
        // The three ways to close after a failure: the close button, Escape sent to the focused
        // widget, or close() as the desktop would call it. This time close() must succeed.
        if (how == QLatin1String("button"))
            QTest::mouseClick(w.closeButton(), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape);
        else
            QVERIFY(w.close());
        QVERIFY(!w.isVisible());
        // The failure still shows in the exit code after the window has closed.
        QCOMPARE(run.upgrade->exitCode(), 1);
    }

    // Without the table the stamp writes to (or without baza itself) a run
    // changes nothing: it is refused before its first change, and the
    // message names what is missing.
    void missingVersionTableOrBazaIsFoundBeforeTheFirstChange_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        // The same message covers a missing test database, a missing ver table and a ver table
        // without its column.
        const QString noVersionTable = QStringLiteral("The version table test.ver (with its column ver) is missing; "
                                                      "the upgrade changes nothing without it");
        QTest::newRow("no database test") << "DROP DATABASE test;" << noVersionTable;
        QTest::newRow("no table ver") << "DROP TABLE test.ver;" << noVersionTable;
        QTest::newRow("ver without its column")
            << "DROP TABLE test.ver; CREATE TABLE test.ver (version varchar(10)) ENGINE=MyISAM;" << noVersionTable;
        QTest::newRow("no database baza") << "DROP DATABASE baza;"
                                          << "the database does not exist (Unknown database 'baza')";
    }
    void missingVersionTableOrBazaIsFoundBeforeTheFirstChange()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const QStringList schemas = upgradedSchemas();
        // The window part runs only where baza survives, since creating the Upgrade connects to
        // baza.
        if (!damage.contains(QLatin1String("baza"))) {
            // The window: the probe is all the run sends, between taking
            // and releasing the lock.
            resetStandard(true);
            testing::runSql(damage);
            const QStringList before = testing::databaseDigest(schemas);
            const Run run = clickContinue();
            // The window's error is the message plus a full stop.
            QCOMPARE(run.errors, QStringList{message + QLatin1Char('.')});
            QVERIFY(!run.closed() && (run.upgrade->state() == upgrade::Upgrade::State::Failed));
            // The whole exchange: lock, idle timeout, preflight reads, the version-table probe and
            // the release, with nothing in between.
            QStringList sent{main1 + "|" + expected::takeLock, main1 + "|" + expected::shortIdleTimeout};
            for (const auto& read : expected::preflight())
                sent << main1 + "|" + read.text;
            sent << main1 + "|" + expected::versionTable << main1 + "|" + expected::releaseLock;
            QCOMPARE(run.sent, sent);
            QCOMPARE(testing::databaseDigest(schemas), before);
        }
        // The program, unattended: exit code 1, the message, nothing changed,
        // the staged executable still staged.
        resetStandard(true);
        testing::runSql(damage);
        const QStringList before = testing::databaseDigest(schemas);
        QTemporaryDir app;
        // A staged executable, to show that a refused program leaves it staged.
        for (const auto& [name, bytes] : {std::pair{"tarnelII.exe", "old"}, std::pair{"tarnelII._", "new"}}) {
            QFile f(app.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QProcessEnvironment env;
        env.insert(QStringLiteral("TARNEL_APP_DIR"), app.path());
        // The plan finds it too, and is an error.
        const testing::ProgramRun plan =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan")}, env);
        // The plan reports the same problem and also ends with 1.
        QCOMPARE(plan.exitCode, 1);
        QVERIFY2(plan.standardError.contains(message), qPrintable(plan.standardError));
        const testing::ProgramRun program =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")}, env);
        QCOMPARE(program.exitCode, 1);
        QVERIFY2(program.standardError.contains(message), qPrintable(program.standardError));
        QCOMPARE(testing::databaseDigest(schemas), before);
        // Both files remain, so the swap did not run.
        QCOMPARE(QDir(app.path()).entryList(QDir::Files), (QStringList{"tarnelII._", "tarnelII.exe"}));
    }

    void multigarancijaPresentWhileGaranciiAbsentFailsAtTheView()
    {
        resetStandard(false);
        // A view under the name the block creates, while garancii is still absent.
        testing::runSql(QStringLiteral("CREATE VIEW baza.multigarancija AS SELECT 1 AS x;"));
        const Run run = clickContinue();
        QCOMPARE(run.errors, QStringList{QStringLiteral("Table 'multigarancija' already exists.")});
        QVERIFY(!run.closed());
        // Only the first 60 characters are compared with the expected CREATE VIEW.
        QCOMPARE(run.lastOfTheWork().left(60), (main1 + QLatin1Char('|') + expected::multigarancija).left(60));
        auto c = testing::connect();
        // The block's table, its row and the column stay; the view is the old one.
        QCOMPARE(testing::rows(*c, QStringLiteral("select rb, broj from baza.garancii")), QStringList{"1|BG-A"});
        QCOMPARE(testing::rows(*c, QStringLiteral("select distinct garancijarb from baza.sbroj")), QStringList{"1"});
        QCOMPARE(testing::rows(*c, QStringLiteral("select * from baza.multigarancija")), QStringList{"1"});
        // The next run skips the whole block and completes.
        const Run again = clickContinue();
        QCOMPARE(again.errors, QStringList());
        QVERIFY(again.closed());
        QCOMPARE(countStarting(again.sent, main1 + QStringLiteral("|CREATE ALGORITHM=UNDEFINED VIEW `multigarancija`")),
                 0);
        QCOMPARE(testing::rows(*c, QStringLiteral("select count(*) from baza.garancii")), QStringList{"1"});
        QCOMPARE(testing::rows(*c, QStringLiteral("select * from baza.multigarancija")), QStringList{"1"});
    }

    void korisnikWithoutAColumnFailsWhenTheFieldIsRead()
    {
        resetStandard(false);
        // Without procent on korisnik, the guarantee copy cannot read that field.
        testing::runSql(QStringLiteral("ALTER TABLE baza.korisnik DROP COLUMN procent;"));
        const Run run = clickContinue();
        QCOMPARE(run.errors, QStringList{QStringLiteral("qryKorisnik: Field 'procent' not found.")});
        QVERIFY(!run.closed());
        auto c = testing::connect();
        QCOMPARE(testing::scalar(*c, QStringLiteral("select count(*) from baza.garancii")), QStringLiteral("0"));
        // The read of garancii is the last statement; no guarantee row was inserted, as the count
        // of 0 shows.
        QCOMPARE(run.lastOfTheWork(), main1 + QStringLiteral("|select * from garancii"));
    }

    // ------------------------------------------------------------ interruptions

    // The connection is cut before a statement of the run; the next start
    // finishes the work, and the databases end as one uninterrupted run
    // leaves them. The cut points: every action after the first of each
    // step with several actions, in both passes; between the passes; and
    // before the lock is released, when everything else is done.
    void anInterruptedRunIsFinishedByTheNextStart_data()
    {
        QTest::addColumn<QString>("after");     // the statements are counted from the first one starting so
        QTest::addColumn<QString>("statement"); // the cut comes before the first one starting so
        const QList<std::pair<const char*, const char*>> actions{
            {"step 9, lica.potpisnik", "ALTER TABLE lica ADD COLUMN `potpisnik`"},
            {"step 24, guarantee row", "select * from korisnik"},
            {"step 24, guarantee row after its reads", "INSERT INTO `garancii`"},
            {"step 24, sbroj.garancijarb", "ALTER TABLE `sbroj` ADD COLUMN `garancijarb`"},
            {"step 24, sbroj tied to guarantee 1", "update sbroj set garancijarb=1"},
            {"step 24, view multigarancija", "CREATE ALGORITHM=UNDEFINED VIEW `multigarancija`"},
            {"step 25, operaciinalozi", "CREATE TABLE `operaciinalozi`"},
            {"step 25, naloziopis", "CREATE TABLE `naloziopis`"},
            {"step 25, the 19 operations", "INSERT INTO `operacii`"},
            {"step 46, proizvodinorma", "CREATE TABLE proizvodinorma"},
            {"step 46, view saldo", "CREATE ALGORITHM=UNDEFINED VIEW `saldo`"},
            {"step 48, operaciinalozi.rb", "ALTER TABLE `operaciinalozi` ADD COLUMN `rb`"},
            {"step 48, proizvoditeli columns", "ALTER TABLE `proizvoditeli` ADD COLUMN"},
        };
        // For baza rows "after" is empty, so the cut falls on the first pass's statement. For
        // baza1 rows counting starts at USE `baza1`, so it falls on the second pass's.
        for (const auto& [database, after] : {std::pair{"baza", ""}, std::pair{"baza1", "USE `baza1`"}})
            for (const auto& [name, statement] : actions)
                QTest::addRow("%s: %s", database, name) << QString::fromUtf8(after) << QString::fromUtf8(statement);
        // The cut falls just before the second pass starts.
        QTest::newRow("between the passes") << QString() << QStringLiteral("USE `baza1`");
        // The cut falls before the release, after everything else, the stamp included.
        QTest::newRow("after the stamp") << QString() << expected::releaseLock;
    }
    void anInterruptedRunIsFinishedByTheNextStart()
    {
        QFETCH(QString, after);
        QFETCH(QString, statement);
        // A static is initialised once per process, so the reference digest comes from a single
        // complete run made for the first row.
        static const QStringList uninterrupted = [] {
            resetStandard(true);
            if (!clickContinue().closed())
                qFatal("the uninterrupted run did not complete");
            return testing::databaseDigest(upgradedSchemas());
        }();
        resetStandard(true);
        {
            // The cut lives only inside this block, so the next start below runs without it.
            testing::ConnectionCut cut(main1, {after, statement, 1});
            desktop::ErrorReporter::instance().clear();
            Program program;
            UpgradeWindow& w = program.window;
            w.show();
            QTest::mouseClick(w.continueButton(), Qt::LeftButton);
            // The cut did happen, the run failed and exactly one error was reported.
            QVERIFY(cut.done());
            QVERIFY(program.upgrade.state() == upgrade::Upgrade::State::Failed);
            QCOMPARE(desktop::ErrorReporter::instance().reported().size(), 1);
        }
        const Run again = clickContinue();
        QCOMPARE(again.errors, QStringList());
        QVERIFY(again.closed());
        // The next start completes and leaves the three databases as the uninterrupted run did.
        QCOMPARE(testing::databaseDigest(upgradedSchemas()), uninterrupted);
    }

    // Another maintenance program holds the server: a click changes nothing
    // and says so, and so does an unattended start, which ends with exit
    // code 1. Once the other one has finished, the window's next click runs
    // the upgrade, which ends as a single run.
    void anotherMaintenanceProgramIsRunning()
    {
        resetStandard(true);
        // Taken before anything runs, to prove a refused start changes nothing.
        const QStringList untouched = testing::databaseDigest(upgradedSchemas());
        // A staged executable, which a refused start leaves staged.
        QTemporaryDir app;
        const QList<std::pair<QString, QByteArray>> staged{{QStringLiteral("tarnelII._"), "new"},
                                                           {QStringLiteral("tarnelII.exe"), "old"}};
        for (const auto& [name, bytes] : staged) {
            QFile f(app.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // Every entry of the folder with its content, in name order: the order in which staged is
        // written.
        const auto folder = [&] {
            QList<std::pair<QString, QByteArray>> out;
            for (const QString& name : QDir(app.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                QFile f(app.filePath(name));
                out.append({name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)")});
            }
            return out;
        };
        const QByteArray appDirBefore = qgetenv("TARNEL_APP_DIR");
        qputenv("TARNEL_APP_DIR", app.path().toUtf8());
        // The scope guard restores the old value when the test ends, even through a failed check.
        // Later tests keep the folder set in initTestCase.
        const auto restoreAppDir = qScopeGuard([&] { qputenv("TARNEL_APP_DIR", appDirBefore); });
        // Held in an optional so the other program can be ended mid-test with reset().
        std::optional<testing::OtherMaintenanceRun> other(std::in_place);
        const QString message = QStringLiteral("Another maintenance program is running on this server (connection %1); "
                                               "try again when it has finished.")
                                    .arg(other->connectionId());
        const Run refused = clickContinue();
        QCOMPARE(refused.errors, QStringList{message});
        // A refused click sends only the attempt to take the lock.
        QCOMPARE(refused.sent, QStringList{main1 + QLatin1Char('|') + expected::takeLock});
        UpgradeWindow& w = *refused.window;
        upgrade::Upgrade& u = *refused.upgrade;
        // Refused is not Failed. The button and Label2 stay enabled and no close button appears,
        // so the user can click again; the exit code is still 1.
        QVERIFY(w.isVisible() && u.state() == upgrade::Upgrade::State::Refused);
        QVERIFY(w.continueButton()->isEnabled() && w.findChild<QLabel*>(QStringLiteral("Label2"))->isEnabled());
        QVERIFY(!w.closeButton()->isVisible());
        QCOMPARE(u.exitCode(), 1);
        QCOMPARE(folder(), staged);

        const testing::ProgramRun unattended =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")});
        QCOMPARE(unattended.exitCode, 1);
        QVERIFY2(unattended.standardError.contains(QStringLiteral("schema-upgrade: ") + message),
                 qPrintable(unattended.standardError));
        QCOMPARE(testing::databaseDigest(upgradedSchemas()), untouched);
        QCOMPARE(folder(), staged);

        // The other program ends. The same window's next click then runs the whole upgrade and
        // swaps the executable.
        other.reset();
        desktop::ErrorReporter::instance().clear();
        QTest::mouseClick(w.continueButton(), Qt::LeftButton);
        QVERIFY2(desktop::ErrorReporter::instance().reported().isEmpty(),
                 qPrintable(desktop::ErrorReporter::instance().reported().join(QLatin1Char('\n'))));
        QVERIFY(u.state() == upgrade::Upgrade::State::Completed && !w.isVisible());
        QCOMPARE(u.exitCode(), 0);
        QCOMPARE(folder(), (QList<std::pair<QString, QByteArray>>{{QStringLiteral("tarnelII.exe"), "new"}}));
        // Compared with a fresh single run, to show the refused clicks left no trace.
        const QStringList single = testing::databaseDigest(upgradedSchemas());
        resetStandard(true);
        QVERIFY(clickContinue().closed());
        QCOMPARE(single, testing::databaseDigest(upgradedSchemas()));
    }

    // The version row after a complete upgrade, set back or forward, and
    // what the next unattended start and its plan make of it. Versions
    // compare as numbers: 9.12.31 is older than 22.02.13.
    void theVersionStampNeverGoesBack_data()
    {
        QTest::addColumn<QStringList>("rows"); // test.ver before the start
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("line"); // the account's line about the version; empty: none
        QTest::addColumn<bool>("nothingToDo");
        const QString newer =
            QStringLiteral("test.ver: the database is at %1, newer than this upgrade (22.02.13); left alone");
        QTest::newRow("older") << QStringList{"21.11.05"} << "22.02.13"
                               << "test.ver: 22.02.13 stamped (was 21.11.05)" << false;
        // As a number 9 is less than 22, although the text "9" sorts after "2".
        QTest::newRow("older by number, not by text") << QStringList{"9.12.31"} << "22.02.13"
                                                      << "test.ver: 22.02.13 stamped (was 9.12.31)" << false;
        QTest::newRow("no row") << QStringList{} << "22.02.13"
                                << "test.ver: 22.02.13 stamped (no version before)" << false;
        QTest::newRow("the same") << QStringList{"22.02.13"} << "22.02.13" << QString() << true;
        QTest::newRow("newer") << QStringList{"23.01.01"} << "23.01.01" << newer.arg("23.01.01") << true;
        QTest::newRow("newer by a day") << QStringList{"22.02.14"} << "22.02.14" << newer.arg("22.02.14") << true;
        // As a number 100 is more than 22, although the text "1" sorts before "2".
        QTest::newRow("newer by number, not by text")
            << QStringList{"100.01.01"} << "100.01.01" << newer.arg("100.01.01") << true;
    }
    void theVersionStampNeverGoesBack()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, after);
        QFETCH(QString, line);
        QFETCH(bool, nothingToDo);
        resetStandard(false);
        // A complete run comes first; ver is then rewritten to the row's state.
        QVERIFY(clickContinue().closed());
        QString sql = QStringLiteral("DELETE FROM test.ver;");
        for (const QString& v : rows)
            sql += QStringLiteral(" INSERT INTO test.ver VALUES ('%1');").arg(v);
        testing::runSql(sql);

        const testing::ProgramRun plan = testing::runProgram(QStringLiteral("schema-upgrade"), {"--plan"});
        // The plan ends with 0 when nothing is left to do and with 2 when work remains.
        QCOMPARE(plan.exitCode, nothingToDo ? 0 : 2);
        if (line.contains(QLatin1String("newer")))
            QVERIFY2(plan.standardOutput.contains(
                         QStringLiteral("version (test.ver): the database is at %1, newer than this upgrade "
                                        "(22.02.13); left alone")
                             .arg(after)),
                     qPrintable(plan.standardOutput));

        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        // The lines of the databases and the version (the backups' lines,
        // before them, are another test's).
        const QStringList account = run.standardOutput.split(QLatin1Char('\n'))
                                        .filter(QRegularExpression(QStringLiteral("^schema-upgrade: (?!backup of )")));
        // baza's line comes first and is taken as it is. The version line follows when one is
        // expected, then the nothing-to-do line.
        QStringList expected{account.value(0)}; // baza: already upgraded, ...
        if (!line.isEmpty())
            expected << QStringLiteral("schema-upgrade: ") + line;
        if (nothingToDo)
            expected << QStringLiteral("schema-upgrade: nothing to do: every change was already in place");
        QCOMPARE(account, expected);
        auto test = testing::connect(QStringLiteral("test"));
        // A newer version stays; an older or missing one becomes 22.02.13.
        QCOMPARE(testing::rows(*test, QStringLiteral("select ver from ver")), QStringList{after});
    }

    // A run cut inside "update sbroj set garancijarb=1" leaves some rows
    // 1 and the others NULL (MyISAM keeps what a killed UPDATE changed),
    // with the version not yet stamped: the next start finishes the update.
    // Once the version is stamped, documents keep what they hold.
    void aCutGuaranteeUpdateIsFinishedUntilTheVersionIsStamped_data()
    {
        QTest::addColumn<QStringList>("rows"); // test.ver
        QTest::addColumn<bool>("finished");
        QTest::newRow("cut, version older") << QStringList{"21.11.05"} << true;
        QTest::newRow("cut, no version row") << QStringList{} << true;
        QTest::newRow("stamped") << QStringList{"22.02.13"} << false;
        QTest::newRow("newer stamp") << QStringList{"23.01.01"} << false;
    }
    void aCutGuaranteeUpdateIsFinishedUntilTheVersionIsStamped()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, finished);
        QString documents;
        // Forty documents: i = 0 gives "('0', 'f0')" and i = 1 gives ", ('1', 'f1')", so they join
        // into one VALUES clause. With the two rows from commonRows, baza.sbroj holds 42.
        for (int i = 0; i < 40; ++i)
            documents += QStringLiteral("%1('%2', 'f%2')").arg(i ? QStringLiteral(", ") : QString()).arg(i);
        resetDatabases(true,
                       commonRows(QStringLiteral("A")) + "INSERT INTO sbroj (Sbr, stfirma) VALUES " + documents + ";",
                       commonRows(QStringLiteral("B")));
        // A complete run sets garancijarb to 1 on every document before the cut is imitated.
        QVERIFY(clickContinue().closed());
        // The state the cut leaves: the first rows done, the rest NULL.
        QString sql = QStringLiteral("UPDATE baza.sbroj SET garancijarb=NULL WHERE id>15; DELETE FROM test.ver;");
        for (const QString& v : rows)
            sql += QStringLiteral(" INSERT INTO test.ver VALUES ('%1');").arg(v);
        testing::runSql(sql);
        auto c = testing::connect();
        const QString nulls = QStringLiteral("select count(*) from baza.sbroj where garancijarb is null");
        const QString left = testing::scalar(*c, nulls);
        // More than 20 NULLs, so a finished update is easy to tell from one left alone.
        QVERIFY(left.toInt() > 20);

        const Run run = clickContinue();
        QCOMPARE(run.errors, QStringList());
        QVERIFY(run.closed());
        // Finished: no NULL is left and all 42 rows are 1. Left alone: the NULLs stay, and 42
        // minus their count are 1.
        QCOMPARE(testing::scalar(*c, nulls), finished ? QStringLiteral("0") : left);
        QCOMPARE(testing::scalar(*c, QStringLiteral("select count(*) from baza.sbroj where garancijarb=1")),
                 finished ? QStringLiteral("42") : QString::number(42 - left.toInt()));
        // The update is sent to baza only (baza1 holds no NULL), and the
        // check is not even read once the version is stamped.
        QCOMPARE(countStarting(run.sent, main1 + QStringLiteral("|update sbroj set garancijarb=1")), finished ? 1 : 0);
        QCOMPARE(countStarting(run.sent, main1 + QStringLiteral("|SELECT * FROM sbroj WHERE NOT EXISTS")),
                 finished ? 2 : 0);
    }

    // ------------------------------------------------------------ data steps

    void firmNamesTakeTheFirstFirmBeginningWithThem()
    {
        // stfirmi in the order the server returns them; each decoy comes
        // first and would win if the stored name's "%", "_" or "\" acted as
        // a wildcard or an escape.
        const QStringList firms{"Acme Trading GmbH", "Beta Two Ltd",   "Beta",        "Бета Fashion d.o.o.",
                                "Abc Ltd",           "A_c Ltd",        "1000 Pieces", "100% Cotton",
                                "Backslash Inc",     "Back\\slash Co", "500 Ltd",     "Zeta"};
        // The name stored on a document, and what the run must leave there.
        struct Case {
            const char* stored;
            const char* expected;
        };
        const QList<Case> cases{
            {"Acme", "ACME TRADING GMBH"},     // prefix match, upper-cased
            {"Acme", "ACME TRADING GMBH"},     // every document with that name
            {"Beta", "BETA TWO LTD"},          // two matches: the first row wins, even over an exact one
            {"Бета", "Бета FASHION D.O.O."},   // Cyrillic keeps its case
            {"A_c", "A_C LTD"},                // "_" matches itself only
            {"100%", "100% COTTON"},           // "%" matches itself only
            {"Back\\slash", "BACK\\SLASH CO"}, // "\" matches itself only
            {"50%", "50%"},                    // no firm begins with it: unchanged
            {"Nobody", "Nobody"},              // no match: unchanged
            {"", ""},                          // empty: takes no part
        };
        QString rows = QStringLiteral("INSERT INTO korisnik (ime) VALUES ('k');");
        // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes
        // are not doubled again: Back\slash becomes 'Back\\slash'.
        auto quote = [](QString s) { return "'" + s.replace("\\", "\\\\").replace("'", "\\'") + "'"; };
        for (const QString& f : firms)
            rows += QStringLiteral("INSERT INTO stfirmi (ime) VALUES (%1);").arg(quote(f));
        for (const Case& k : cases)
            rows += QStringLiteral("INSERT INTO sbroj (Sbr, stfirma) VALUES ('x', %1);")
                        .arg(quote(QString::fromUtf8(k.stored)));
        resetDatabases(false, rows);

        const Run run = clickContinue();
        QCOMPARE(run.errors, QStringList());
        auto c = testing::connect();
        QStringList expected;
        for (const Case& k : cases)
            expected << QString::fromUtf8(k.expected);
        QCOMPARE(testing::rows(*c, QStringLiteral("select stfirma from baza.sbroj order by id")), expected);

        // One qFirmi per non-empty distinct name, one AlterS per match, with
        // the stored name bound as read.
        QStringList loop;
        for (const QString& s : run.sent)
            if (isLoopStatement(s))
                loop << s.mid(main1.size() + 1);
        QCOMPARE(loop,
                 (QStringList{
                     "select * from stfirmi where ime like 'Acme%'",
                     "update sbroj set stfirma='ACME TRADING GMBH' where stfirma='Acme'",
                     "select * from stfirmi where ime like 'Beta%'",
                     "update sbroj set stfirma='BETA TWO LTD' where stfirma='Beta'",
                     "select * from stfirmi where ime like 'Бета%'",
                     "update sbroj set stfirma='Бета FASHION D.O.O.' where stfirma='Бета'",
                     "select * from stfirmi where ime like 'A\\\\_c%'",
                     "update sbroj set stfirma='A_C LTD' where stfirma='A_c'",
                     "select * from stfirmi where ime like '100\\\\%%'",
                     "update sbroj set stfirma='100% COTTON' where stfirma='100%'",
                     "select * from stfirmi where ime like 'Back\\\\\\\\slash%'",
                     "update sbroj set stfirma='BACK\\\\SLASH CO' where stfirma='Back\\\\slash'",
                     "select * from stfirmi where ime like '50\\\\%%'",
                     "select * from stfirmi where ime like 'Nobody%'",
                 }));
    }

    void emptySbrojGivesAnEmptyLoop()
    {
        // Firms exist, but sbroj is empty.
        resetDatabases(false, QStringLiteral("INSERT INTO stfirmi (ime) VALUES ('Acme');"));
        const Run run = clickContinue();
        QCOMPARE(run.errors, QStringList());
        // No per-name statement is sent, although the distinct query itself is.
        QCOMPARE(std::count_if(run.sent.cbegin(), run.sent.cend(), isLoopStatement), 0);
        QVERIFY(run.sent.contains(main1 + QStringLiteral("|select distinct stfirma from sbroj")));
    }

    void guaranteeIsCopiedFromTheFirstKorisnikRow_data()
    {
        QTest::addColumn<QString>("korisnik");
        QTest::addColumn<QString>("garancija");
        QTest::addColumn<QString>("insert");
        // Without a korisnik row only rb is inserted; the other columns stay NULL.
        QTest::newRow("no row") << QString() << "1|1|NULL|NULL|NULL|NULL"
                                << "INSERT INTO `garancii` (`rb`) VALUES (1)";
        QTest::newRow("one row")
            << "('Тарнел', 'BG-Ѓ1', '2023-06-30', 2500000, 40)"
            << "1|1|BG-Ѓ1|2023-06-30|2500000|40"
            << "INSERT INTO `garancii` (`rb`, `broj`, `vazido`, `iznos`, `procent`) VALUES (1, 'BG-Ѓ1', '2023-06-30', 2500000, 40)";
        // With several rows the first is used, and its NULL vazido is left out of the INSERT.
        QTest::newRow("several rows, no date")
            << "('Прв', 'BG-1', NULL, 100, 10), ('Втор', 'BG-2', '2030-01-01', 200, 20)"
            << "1|1|BG-1|NULL|100|10"
            << "INSERT INTO `garancii` (`rb`, `broj`, `iznos`, `procent`) VALUES (1, 'BG-1', 100, 10)";
    }
    void guaranteeIsCopiedFromTheFirstKorisnikRow()
    {
        QFETCH(QString, korisnik);
        QFETCH(QString, garancija);
        QFETCH(QString, insert);
        // Three documents, all tied to guarantee 1 after the run, which gives "1|3".
        QString rows = QStringLiteral("INSERT INTO sbroj (Sbr, stfirma) VALUES ('1', 'a'), ('2', 'b'), ('3', 'c');");
        if (!korisnik.isEmpty())
            rows += QStringLiteral("INSERT INTO korisnik (ime, brgar, vazido, garancija, procent) VALUES %1;")
                        .arg(korisnik);
        resetDatabases(false, rows);
        const Run run = clickContinue();
        QCOMPARE(run.errors, QStringList());
        QVERIFY(run.sent.contains(main1 + QLatin1Char('|') + insert));
        auto c = testing::connect();
        QCOMPARE(testing::rows(*c, QStringLiteral("select * from baza.garancii")), QStringList{garancija});
        QCOMPARE(testing::rows(*c, QStringLiteral("select garancijarb, count(*) from baza.sbroj group by garancijarb")),
                 QStringList{"1|3"});
    }

    void viewsGiveTheirRows()
    {
        resetDatabases(
            false,
            QStringLiteral(
                "INSERT INTO korisnik (ime) VALUES ('k');"
                "INSERT INTO proizvoditeli (Id, ime) VALUES (1, 'Шивара Мода'), (2, 'Pegla');"
                "INSERT INTO sbroj (id, Sbr, ci, data, zdatum, zbroj, tip, stfirma, proizvoditeliid, g30) VALUES"
                " (1, '22MK0001', 1011, '2022-01-10', '2022-01-12', 'Z1', 'IM', 'a', 1, 100),"
                " (2, '1234', 1012, '2021-05-20', NULL, NULL, 'IM', 'b', 2, 30),"
                " (3, '777', 1011, '2021-07-01', NULL, NULL, 'IM', 'c', 1, 0);" // no lines
                "INSERT INTO proformau (id, sbrojid, sifra, opis, tarifa, tarifaid, zemja, kolicina, em, tkolicina, tem, carina, preferencijal) VALUES"
                " (1, 1, 'A1', 'Ткаенина', '5208', 7, 'IT', 100, 'M', 50, 'KG', 200, 'EU'),"
                " (2, 1, 'A2', 'Конец', '5401', 8, 'DE', 0, 'KOM', 0, 'KG', 50, NULL)," // kolicina 0
                " (3, 2, 'B1', 'Копчиња', '9606', 9, 'TR', 10, 'KOM', 10, 'KOM', 30, NULL),"
                " (4, 99, 'X', 'без документ', NULL, 0, NULL, 5, NULL, 5, NULL, 0, NULL);" // no sbroj row
                "INSERT INTO fakturi (Id, br, rdatum, ci, g20) VALUES (1, 'F1', '2022-02-01', 1011, 11), (2, 'F2', '2022-02-02', 1011, 0);"
                "INSERT INTO specifikacija (idf, idp, zakolicina, normativ) VALUES (1, 1, 5, 2);"
                "INSERT INTO nalozi (Id, proizvoditeliid, stopis) VALUES (1, 1, 'n');"
                "INSERT INTO faktura (broj, idnm, kolicina, vrednost) VALUES (1, 1, 4, 40), (1, 1, 6, 60);"
                "INSERT INTO uslugi (fakturiid, proizvoditeliid, vrednost) VALUES (1, 2, 15);"
                "INSERT INTO spored (id, ci, datum, rbroj, g20) VALUES (1, 1011, '2022-03-01', 'S1', 7);"
                "INSERT INTO sporedni (broj, idp, idnm, kolicina) VALUES (1, 1, 0, 10), (1, 1, 5, 20), (1, 2, 0, 3);"
                "INSERT INTO profakturi (id, ci, datumr, rbroj, g20) VALUES (1, 1011, '2022-03-02', 'P1', 0);"
                "INSERT INTO profaktura (broj, idp, kolicina) VALUES (1, 1, 4);"
                "INSERT INTO ima4l (id, ci, rbroj) VALUES (1, 1011, 'I4');"
                "INSERT INTO ima4s (broj, idp, kolicina) VALUES (1, 1, 2);"
                "INSERT INTO ima7l (id, ci, rbroj) VALUES (1, 1012, 'I7');"
                "INSERT INTO ima7s (broj, idp, kolicina) VALUES (1, 3, 1);"
                "INSERT INTO normativ (idp, zakolicina, normativ, sp_kolicina) VALUES (1, 5, 2, 1);"));
        const Run run = clickContinue();
        QCOMPARE(run.errors, QStringList());
        auto c = testing::connect();

        // multigarancija: shares of the duty per discharging document; the
        // line with kolicina 0 adds nothing; sporedni counts whatever idnm;
        // an import document without lines has g30 NULL.
        QCOMPARE(
            testing::rows(
                *c,
                QStringLiteral("select dokument, sbrojid, dokumentid, ci, srbroj, g30vk, g30, g20vk, g20, garancijarb"
                               " from baza.multigarancija order by dokument, sbrojid, dokumentid")),
            (QStringList{
                "faktura|1|1|1011|NULL|0|0|11|20|1",
                "ima4|1|1|1011|I4|0|0|0|4|1",
                "ima7|2|1|1012|I7|0|0|0|3|1",
                "profaktura|1|1|1011|P1|0|0|0|8|1",
                "sporedni|1|1|1011|S1|0|0|7|60|1",
                "uvoz|1|1|1011|22MK0001|100|250|0|0|1",
                "uvoz|2|2|1012|1234|30|30|0|0|1",
                "uvoz|3|3|1011|777|0|NULL|0|0|1",
            }));

        // fakturiuslugi: goods per invoice and producer, services per
        // invoice; an invoice without services has a row of NULLs.
        QStringList fu = testing::rows(*c,
                                       QStringLiteral("select br, kolicina, vrednost, firma, id, uslugi, datum"
                                                      " from baza.fakturiuslugi"));
        // The view gives no fixed row order, so its rows are sorted before comparing.
        fu.sort();
        QCOMPARE(fu,
                 (QStringList{
                     "F1|0|0|Pegla|2|15|2022-02-01",
                     "F1|10|100|Шивара Мода|1|0|2022-02-01",
                     "F2|0|0|NULL|NULL|NULL|2022-02-02",
                 }));

        // saldo: one row per line with its sbroj; sporedni only with idnm 0.
        QCOMPARE(testing::rows(
                     *c,
                     QStringLiteral(
                         "select sbroj, sbrojid, id, tarifa, koef, proizvoditeliid, zadolzeno, zadolzenot, razdolzeno,"
                         " ostatok, ostatokt, zemja, em, tem, preferencijal, opis, sifra"
                         " from baza.saldo order by id")),
                 (QStringList{
                     "22MK0001|1|1|5208|2|1|100|50|27|73|36.5|IT|M|KG|EU|Ткаенина|A1",
                     "22MK0001|1|2|5401|NULL|1|0|0|3|-3|0|DE|KOM|KG|NULL|Конец|A2",
                     "1234/1012/2021|2|3|9606|1|2|10|10|1|9|9|TR|KOM|KOM|NULL|Копчиња|B1",
                 }));
    }

    // ------------------------------------------------------------ the swap

    // Showing the window moves nothing; the run puts the staged executable
    // in place once it holds the maintenance lock.
    void theRunSwapsTheExecutableOnceItHoldsTheLock()
    {
        resetStandard(false);
        QTemporaryDir dir;
        // The swap works in this test's own folder.
        qputenv("TARNEL_APP_DIR", dir.path().toUtf8());
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write(QStringLiteral("tarnelII.exe"), "old");
        write(QStringLiteral("tarnelII._"), "new");
        const QStringList both{QStringLiteral("tarnelII._"), QStringLiteral("tarnelII.exe")};
        {
            desktop::ErrorReporter::instance().clear();
            Program program;
            UpgradeWindow& w = program.window;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Showing the window moved nothing: both files are still there.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), both);
            QTest::mouseClick(w.continueButton(), Qt::LeftButton);
            QVERIFY(program.upgrade.state() == upgrade::Upgrade::State::Completed);
            QFile exe(dir.filePath(QStringLiteral("tarnelII.exe")));
            QVERIFY(exe.open(QIODevice::ReadOnly));
            QCOMPARE(exe.readAll(), QByteArray("new"));
            // Only the executable remains, and it holds the staged content.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"tarnelII.exe"});
            QVERIFY(desktop::ErrorReporter::instance().reported().isEmpty());
        }
        // Points the variable at a path that does not exist, since the folder itself is removed
        // when dir goes out of scope.
        qputenv("TARNEL_APP_DIR", QByteArray(dir.path().toUtf8() + "-gone"));
    }

    // The window says so in its middle; the upgrade itself goes on and the
    // program then reports the half that did not happen.
    void anExecutableThatCannotBeReplacedIsShown()
    {
        resetStandard(false);
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("Tarnel II"));
        // A folder inside the temporary one that is never created.
        qputenv("TARNEL_APP_DIR", missing.toUtf8());
        const Run run = clickContinue();
        qputenv("TARNEL_APP_DIR", QByteArray(dir.path().toUtf8() + "-gone"));
        QVERIFY(run.errors.isEmpty());
        QVERIFY(run.closed());
        // The database part completed and no error was reported. Only the swap failed, which shows
        // in the window and as exit code 3.
        QVERIFY(run.upgrade->swap().failed());
        QCOMPARE(run.window->statusArea()->problemsLabel()->text(),
                 QStringLiteral("The executable was not replaced: the folder %1/ does not exist.").arg(missing));
        QCOMPARE(run.upgrade->exitCode(), 3);
        auto c = testing::connect(QStringLiteral("test"));
        // The stamp was written all the same.
        QCOMPARE(testing::scalar(*c, QStringLiteral("select ver from ver")), QStringLiteral("22.02.13"));
    }

    // ------------------------------------------------------------ the program

    void startAgainstAServerThatIsDownEndsWithExitCode1()
    {
        // In-process: the upgrade's creation fails, before any window.
        {
            // The saved port is put back before the check, so a failed check cannot leave the
            // wrong port for the tests after it.
            const QByteArray port = qgetenv("TARNEL_DB_PORT");
            // The port is pointed where the test expects no server, so creating the Upgrade throws
            // db::Error.
            qputenv("TARNEL_DB_PORT", "1");
            bool failed = false;
            try {
                upgrade::Upgrade upgrade(db::Settings::applicationFolder());
            } catch (const db::Error&) {
                failed = true;
            }
            qputenv("TARNEL_DB_PORT", port);
            QVERIFY(failed);
        }
        // The program: message on standard error, exit code 1, no window.
        // The window is never shown, so its executable swap never runs:
        // both files of the application folder stay as they were.
        QTemporaryDir app;
        // Both files are staged, to show that a start which fails to connect swaps nothing.
        for (const auto& [name, bytes] : {std::pair{"tarnelII.exe", "old"}, std::pair{"tarnelII._", "new"}}) {
            QFile f(app.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QProcessEnvironment env;
        env.insert(QStringLiteral("TARNEL_DB_PORT"), QStringLiteral("1"));
        env.insert(QStringLiteral("TARNEL_APP_DIR"), app.path());
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")}, env);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains(QStringLiteral("schema-upgrade: ")), qPrintable(run.standardError));
        QVERIFY2(run.standardError.contains(QStringLiteral("connect")), qPrintable(run.standardError));
        QFile exe(app.filePath(QStringLiteral("tarnelII.exe")));
        QVERIFY(exe.open(QIODevice::ReadOnly));
        QCOMPARE(exe.readAll(), QByteArray("old"));
        QVERIFY(QFile::exists(app.filePath(QStringLiteral("tarnelII._"))));
    }

    void unattendedFailureExitsNonZero()
    {
        resetStandard(false);
        // Dropping Norma makes a step fail. The message names the table in lower case, as the
        // server reports it.
        testing::runSql(QStringLiteral("DROP TABLE baza.Norma;"));
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains(QStringLiteral("schema-upgrade: Table 'baza.norma' doesn't exist.")),
                 qPrintable(run.standardError));
        auto c = testing::connect(QStringLiteral("test"));
        // No stamp is written after a failure.
        QCOMPARE(testing::scalar(*c, QStringLiteral("select ver from ver")), QStringLiteral("21.11.05"));
    }

    // What a roll-out script sees of the executable swap: the exit code and
    // standard error of a run that upgrades the databases.
    void unattendedSwapResult_data()
    {
        QTest::addColumn<QStringList>("folder"); // entries; none at all: the folder is missing
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("problem");
        QTest::newRow("replaced") << QStringList{"tarnelII.exe=old", "tarnelII._=new"} << 0 << QString();
        QTest::newRow("nothing staged") << QStringList{"tarnelII.exe=old"} << 0 << QString();
        QTest::newRow("folder missing") << QStringList{} << 3 << "does not exist";
        QTest::newRow("executable is a folder")
            << QStringList{"tarnelII.exe/", "tarnelII.exe/part=1", "tarnelII._=new"} << 3 << "cannot be removed";
        QTest::newRow("staged is not a file") << QStringList{"tarnelII.exe=old", "tarnelII._/"} << 3 << "is not a file";
    }
    void unattendedSwapResult()
    {
        QFETCH(QStringList, folder);
        QFETCH(int, exitCode);
        QFETCH(QString, problem);
        resetStandard(false);
        QTemporaryDir parent;
        const QString app = parent.filePath(QStringLiteral("Tarnel II"));
        // With entries, the folder is created and its subfolders and files are made in the listed
        // order. With none, the folder does not exist.
        if (!folder.isEmpty())
            QVERIFY(QDir().mkpath(app));
        for (const QString& entry : folder) {
            if (entry.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir(app).mkpath(entry));
                continue;
            }
            QFile f(QDir(app).filePath(entry.section(QLatin1Char('='), 0, 0)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(entry.section(QLatin1Char('='), 1).toLatin1());
        }
        QProcessEnvironment env;
        env.insert(QStringLiteral("TARNEL_APP_DIR"), app);
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")}, env);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.standardError));
        // The program's own lines (the platform may add notes of its own).
        const QStringList lines =
            run.standardError.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^schema-upgrade: ")));
        // A replaced or nothing-staged swap prints none of the program's own lines on standard
        // error.
        if (problem.isEmpty()) {
            QCOMPARE(lines, QStringList());
        } else {
            // A failed swap prints exactly two lines: the problem, then the summary.
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines[0].startsWith(QStringLiteral("schema-upgrade: The executable was not replaced: "))
                         && lines[0].contains(problem),
                     qPrintable(lines[0]));
            QCOMPARE(lines[1], QStringLiteral("schema-upgrade: database upgraded, executable not replaced"));
        }
        auto c = testing::connect(QStringLiteral("test"));
        // Every row still stamps the version: the swap's outcome does not hold back the database
        // upgrade.
        QCOMPARE(testing::scalar(*c, QStringLiteral("select ver from ver")), QStringLiteral("22.02.13"));
    }

    // The account an unattended run prints: a fresh database, then the
    // same one again, when nothing is left to do.
    void accountSaysWhatTheRunDid()
    {
        resetStandard(true);
        int everyStart = 0;
        // runsEveryStart() adds 0 or 1, so everyStart ends as the number of steps that run on
        // every start.
        for (const upgrade::Step& s : upgrade::stepList())
            everyStart += s.runsEveryStart();
        // The remaining steps of the 48 are guarded. They act on the fresh databases in the first
        // round and are found in place in the second.
        const int guarded = 48 - everyStart;
        for (const bool again : {false, true}) {
            desktop::ErrorReporter::instance().clear();
            Program program;
            UpgradeWindow& w = program.window;
            upgrade::RunAccount account;
            // The account joins the journal before the run, so it receives every entry.
            program.upgrade.journal().add(account);
            w.show();
            QTest::mouseClick(w.continueButton(), Qt::LeftButton);
            QVERIFY(program.upgrade.state() == upgrade::Upgrade::State::Completed);
            const QString tail = QStringLiteral(" (and %1 steps that run on every start)").arg(everyStart);
            const QStringList expected = again
                ? QStringList{QStringLiteral("baza: already upgraded, %1 steps in place").arg(guarded) + tail,
                              QStringLiteral("baza1: already upgraded, %1 steps in place").arg(guarded) + tail,
                              QStringLiteral("nothing to do: every change was already in place")}
                : QStringList{QStringLiteral("baza: %1 steps acted, 0 already in place").arg(guarded) + tail,
                              QStringLiteral("baza1: %1 steps acted, 0 already in place").arg(guarded) + tail,
                              QStringLiteral("test.ver: 22.02.13 stamped (was 21.11.05)")};
            QCOMPARE(account.lines(), expected);
        }
    }

    void unattendedRunUpgradesTheSampleEndToEnd()
    {
        // The full sample, with both databases. The folder holds only the staged file, no old
        // executable.
        testing::loadSample();
        QTemporaryDir app;
        QFile staged(app.filePath(QStringLiteral("tarnelII._")));
        QVERIFY(staged.open(QIODevice::WriteOnly));
        staged.write("22.02.13 build");
        staged.close();
        QProcessEnvironment env;
        env.insert(QStringLiteral("TARNEL_APP_DIR"), app.path());
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")}, env);
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        // The staged file has become the executable.
        QVERIFY(QFile::exists(app.filePath(QStringLiteral("tarnelII.exe"))));
        QVERIFY(!QFile::exists(app.filePath(QStringLiteral("tarnelII._"))));

        auto c = testing::connect();
        QCOMPARE(testing::rows(*c, QStringLiteral("select ver from test.ver")), QStringList{"22.02.13"});
        for (const QString& db : {QStringLiteral("baza"), QStringLiteral("baza1")}) {
            // Each database has three views, 19 operations, one guarantee, an empty Norma and
            // every document on guarantee 1.
            QCOMPARE(
                testing::scalar(*c, "select count(*) from information_schema.views where table_schema='" + db + "'"),
                QStringLiteral("3"));
            QCOMPARE(testing::scalar(*c, "select count(*) from " + db + ".operacii"), QStringLiteral("19"));
            QCOMPARE(testing::scalar(*c, "select count(*) from " + db + ".garancii"), QStringLiteral("1"));
            QCOMPARE(testing::scalar(*c, "select count(*) from " + db + ".Norma"), QStringLiteral("0"));
            QCOMPARE(testing::scalar(
                         *c, "select count(*) from " + db + ".sbroj where garancijarb is null or garancijarb<>1"),
                     QStringLiteral("0"));
            // The views read every table and column they name.
            for (const char* view : {"multigarancija", "fakturiuslugi", "saldo"})
                testing::rows(*c, "select count(*) from " + db + "." + view);
        }
        // A second run finds everything in place and succeeds again.
        const testing::ProgramRun again =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")}, env);
        QVERIFY2(again.exitCode == 0, qPrintable(again.standardError));
        // Each run's account on standard output; the second one had nothing to do.
        // The first run backed up the three databases before its first
        // change; the second, with nothing to do, wrote no backup.
        const auto backups = [](const testing::ProgramRun& r) {
            return r.standardOutput.split(QLatin1Char('\n'))
                .filter(QRegularExpression(QStringLiteral("^schema-upgrade: backup of ")));
        };
        // Three backups, one per database, on the first run only.
        QCOMPARE(backups(run).size(), 3);
        QCOMPARE(backups(again), QStringList());
        const auto account = [](const testing::ProgramRun& r) {
            return r.standardOutput.split(QLatin1Char('\n'))
                .filter(QRegularExpression(QStringLiteral("^schema-upgrade: (?!backup of )")));
        };
        // Account lines are baza, baza1, then the stamp. On the second run the last line is the
        // nothing-to-do line.
        QCOMPARE(account(run).size(), 3);
        QVERIFY2(account(run)[0].startsWith(QStringLiteral("schema-upgrade: baza: ")), qPrintable(run.standardOutput));
        QVERIFY2(account(run)[1].startsWith(QStringLiteral("schema-upgrade: baza1: ")), qPrintable(run.standardOutput));
        QVERIFY2(account(run)[2].startsWith(QStringLiteral("schema-upgrade: test.ver: 22.02.13 stamped (was ")),
                 qPrintable(run.standardOutput));
        QCOMPARE(account(again).size(), 3);
        QVERIFY2(account(again)[0].startsWith(QStringLiteral("schema-upgrade: baza: already upgraded, ")),
                 qPrintable(again.standardOutput));
        QCOMPARE(account(again)[2], QStringLiteral("schema-upgrade: nothing to do: every change was already in place"));
    }
};

// Expands to a main() with a QApplication, since these tests show widgets.
QTEST_MAIN(SchemaUpgradeTest)
#include "test_schema_upgrade.moc"
