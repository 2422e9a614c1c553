// tariff-revise driven through its real window on the offscreen platform,
// against small tarifi tables in baza and baza1, and end to end as a
// program.

#include "tarififixture.h"

#include "support/layout.h"
#include "support/testserver.h"

#include "tariff/revise/program.h"

#include "desktop/errorreporter.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QtTest>

using fixture::Row;

namespace {

// The statements as the main application's tariff revision expects them,
// kept here apart from the program so that a change there shows.
// clang-format off
namespace quoted {
// Every text here is compared character for character with what the connection sends, so a change
// in spacing or case fails the tests. This one checks whether a second database named baza1
// exists.
const QString qBaza1 = QStringLiteral("SELECT * FROM information_schema.schemata WHERE schema_name='baza1'");
// Finding the marker column y2022_1 in baza means baza is already revised; secondPass expects the
// run then to go on to baza1 without touching baza.
const QString s1 = QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='tarifi' AND column_name='y2022_1'");
const QString s2 = QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='baza1' AND table_name='tarifi' AND column_name='y2022_1'");
// The check that tariff-remap has run on the database.
const QString r1 = QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='tarifi' AND column_name='y2022'");
// The baza1 counterpart of r1; a database lacking y2022 is refused before any change, as
// refusesWithoutY2022 checks.
const QString r2 = QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='baza1' AND table_name='tarifi' AND column_name='y2022'");
// Scratch table of split pairs: the old code, the new code and the rate that the new row gets.
const QString CreateTarifi = QStringLiteral("CREATE TABLE `tarifa2022_1` ( `ct22_1` varchar(10) NULL, `ct22_2` varchar(10) NULL, `cs` float ) ENGINE=MyISAM CHARACTER SET='cp1251'");
// Only the head is kept because the rows come from the data files; expectedSplitInsert builds the
// full text for comparison.
const QString InsertHead = QStringLiteral("INSERT INTO `tarifa2022_1` VALUES");
// The split pairs read back in old-code order; onePass shows this read twice in one pass.
const QString q1 = QStringLiteral("select * from tarifa2022_1 order by ct22_1");
// Adds the marker column that records a revised database, so a later start skips it.
const QString c1 = QStringLiteral("ALTER TABLE `tarifi` ADD COLUMN `y2022_1` int(1) NOT NULL");
// Per-row lookup by code; statementTexts shows it sent for the new code and then the old code
// before each insert.
const QString q2 = QStringLiteral("select * from tarifi where tarifa=:tar");
// Marks an existing row whose code is a pair's new code, instead of inserting it again.
const QString c3 = QStringLiteral("update tarifi set y2022_1=1 where tarifa=:tar");
// Inserted rows are born with both y2022 and y2022_1 set to 1, which the counts of rows with id
// above 86 rely on.
const QString c = QStringLiteral("insert into tarifi (tar1, tar2, tar3, tar4, opis, stapka, em, tarifa, ddv, y2022, y2022_1) values (:t1, :t2, :t3, :t4, :op, :st, :e, :tar, :ddv_, 1, 1)");
// Supersedes only rows still at y2022=0, so marks of 1 or 2 set by tariff-remap survive
// (codesAlreadyThere: 2005208000 keeps 2, 2005700000 goes from 0 to 3).
const QString c4 = QStringLiteral("update tarifi set y2022=3 where tarifa=:tar and y2022=0");
// Also sent at the start of a pass, so a leftover scratch table from a cut run is cleared first.
const QString drop = QStringLiteral("drop table if exists tarifa2022_1");
// Scratch table of rate changes: one code and its new rate per row.
const QString CreateTarifi2 = QStringLiteral("CREATE TABLE `tarifa2022_2` ( `ct` varchar(10) NULL, `cs` float ) ENGINE=MyISAM CHARACTER SET='cp1251'");
const QString InsertHead2 = QStringLiteral("INSERT INTO `tarifa2022_2` VALUES");
// The rate changes read back in code order.
const QString q4 = QStringLiteral("select * from tarifa2022_2 order by ct");
const QString c5 = QStringLiteral("update tarifi set stapka=:cstapka where tarifa=:tar");
// Second scratch drop; the run is cut between the two drops in one interruption case.
const QString drop1 = QStringLiteral("drop table if exists tarifa2022_2");
// The index on tarifa the walks look codes up by, added where tarifi has none.
const QString i1 = QStringLiteral("SELECT * FROM information_schema.statistics WHERE table_schema='baza' AND table_name='tarifi' AND column_name='tarifa' AND seq_in_index=1");
// The baza1 counterpart of i1; onePass picks the one that matches the database under revision.
const QString i2 = QStringLiteral("SELECT * FROM information_schema.statistics WHERE table_schema='baza1' AND table_name='tarifi' AND column_name='tarifa' AND seq_in_index=1");
// onePass creates the index before the walks and drops it after them, so a revised tarifi ends
// without it.
const QString ci = QStringLiteral("CREATE INDEX `tarnel_tarifa` ON `tarifi` (`tarifa`)");
const QString di = QStringLiteral("DROP INDEX `tarnel_tarifa` ON `tarifi`");
// Moves the session to baza1 for the second pass; later per-row statements then act on baza1.
const QString useBaza1 = QStringLiteral("USE `baza1`");
// A scratch table still there in a database with the marker column: its pass was cut.
const QString scratch1 = QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='tarifa2022_1'");
// The rate-change scratch table leftover check; in secondPass both checks are followed by both
// drops.
const QString scratchRates1 = QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='tarifa2022_2'");
// The server's maintenance lock around the whole run.
const QString takeLock = QStringLiteral("SELECT GET_LOCK('tarnel_maintenance', 0) AS taken, IS_USED_LOCK('tarnel_maintenance') AS holder");
// Sent straight after the lock, before the preflight reads.
const QString shortIdleTimeout = QStringLiteral("SET SESSION wait_timeout=120");
// Last statement of a whole run; the cut before it still leaves a run that must be started again.
const QString releaseLock = QStringLiteral("SELECT RELEASE_LOCK('tarnel_maintenance')");
} // namespace quoted
// clang-format on

// The text with each ":name" marker replaced by the next value.
QString instance(QString text, const QStringList& values)
{
    // Each value replaces the first marker still left, so values follow the markers' order:
    // instance(c5, {"'2.7'", "'9401999000'"}) gives "update tarifi set stapka='2.7' where
    // tarifa='9401999000'".
    static const QRegularExpression marker(QStringLiteral(":[A-Za-z0-9_]+"));
    for (const QString& v : values) {
        const QRegularExpressionMatch m = marker.match(text);
        text.replace(m.capturedStart(), m.capturedLength(), v);
    }
    return text;
}

// The statement texts sent in a fixed order: everything but the per-row
// statements (those with a parameter), the two bulk INSERTs by their heads.
QStringList fixedStatements(const QStringList& sent)
{
    // The text of each per-row statement up to its first colon, e.g. "select * from tarifi where
    // tarifa=" for q2; any sent text starting with one of these is left out.
    static const QStringList rowHeads{
        quoted::q2.section(QLatin1Char(':'), 0, 0), quoted::c3.section(QLatin1Char(':'), 0, 0),
        quoted::c.section(QLatin1Char(':'), 0, 0), quoted::c4.section(QLatin1Char(':'), 0, 0),
        quoted::c5.section(QLatin1Char(':'), 0, 0)};
    QStringList out;
    for (const QString& s : sent) {
        // Per-row statements depend on the data, so they are counted separately in the tests
        // rather than listed.
        if (std::any_of(rowHeads.cbegin(), rowHeads.cend(), [&](const QString& h) { return s.startsWith(h); }))
            continue;
        // Each bulk insert is reduced to its head, so only its place in the order is compared.
        if (s.startsWith(quoted::InsertHead2))
            out << quoted::InsertHead2;
        else if (s.startsWith(quoted::InsertHead))
            out << quoted::InsertHead;
        else
            out << s;
    }
    return out;
}

// A pass that updates the current database (the requirement's), whose
// tarifi has no index on tarifa.
QStringList onePass(const QString& requirement)
{
    // r1 belongs to baza and takes i1; any other requirement takes the baza1 index check i2.
    const QString& index = requirement == quoted::r1 ? quoted::i1 : quoted::i2;
    // A pass checks the requirement, clears and fills the split table, reads it, adds the index
    // and the marker column, fills and reads the rate table, reads the splits again, then drops
    // the index and both scratch tables.
    return {requirement, quoted::drop, quoted::CreateTarifi, quoted::InsertHead,    quoted::q1,
            index,       quoted::ci,   quoted::c1,           quoted::CreateTarifi2, quoted::InsertHead2,
            quoted::q4,  quoted::q1,   quoted::di,           quoted::drop,          quoted::drop1};
}

// The statements of a whole run: the lock taken first and released last.
QStringList wholeRun(const QStringList& statements)
{
    // fixture::preflightReads falls between the session settings and the revision's own
    // statements.
    return QStringList{quoted::takeLock, quoted::shortIdleTimeout} + fixture::preflightReads() + statements
        + QStringList{quoted::releaseLock};
}

// The two bulk INSERTs, built here from the data files.
QString expectedSplitInsert()
{
    // One "('old','new',rate)" per pair, rate unquoted; the first line after the head is
    // ('2002909100','2002909110',25).
    QStringList rows;
    for (const fixture::Pair& p : fixture::splitRows())
        rows << QStringLiteral("('%1','%2',%3)").arg(p.oldCode, p.newCode, p.rate);
    // Rows are joined by ",\n" with a newline after the head, with no trailing separator.
    return quoted::InsertHead + QLatin1Char('\n') + rows.join(QStringLiteral(",\n"));
}

// Same layout as the split insert but two fields, e.g. ('9401999000',2.7).
QString expectedRateInsert()
{
    QStringList rows;
    for (const auto& [code, rate] : fixture::rateChanges())
        rows << QStringLiteral("('%1',%2)").arg(code, rate);
    return quoted::InsertHead2 + QLatin1Char('\n') + rows.join(QStringLiteral(",\n"));
}

// y2022 defaults to 0, a row that tariff-remap left unmarked and the revision will supersede.
Row row(const QString& code, const QString& opis, std::optional<QString> stapka, std::optional<QString> em,
        std::optional<int> ddv, int y2022 = 0)
{
    return Row{code, opis, stapka, em, ddv, y2022};
}

// Rows for the distinct old codes, in first-seen order, 86 of them. stapka is i%7*3, em and ddv
// cycle through three values including null; for i=2 stapka is "6" with em and ddv null.
QList<Row> everyOldCodeOnce()
{
    QStringList codes;
    for (const fixture::Pair& p : fixture::splitRows())
        if (!codes.contains(p.oldCode))
            codes << p.oldCode;
    static const QList<std::optional<QString>> units{QStringLiteral("kg"), QStringLiteral("kom"), std::nullopt};
    static const QList<std::optional<int>> vat{5, 18, std::nullopt};
    QList<Row> rows;
    for (qsizetype i = 0; i < codes.size(); ++i)
        rows << row(codes[i], QStringLiteral("стока %1").arg(i), QStringLiteral("%1").arg(i % 7 * 3),
                    units[i % units.size()], vat[i % vat.size()]);
    return rows;
}

// The program's settings point at a server that is not there while alive.
class UnreachableServer {
public:
    // Port 1 makes the connection fail; the destructor puts back the value saved here.
    UnreachableServer() : port_(qgetenv("TARNEL_DB_PORT")) { qputenv("TARNEL_DB_PORT", "1"); }
    ~UnreachableServer() { qputenv("TARNEL_DB_PORT", port_); }

private:
    QByteArray port_;
};

// Database and table names shared by the checks below.
const QString kBaza = QStringLiteral("baza");
const QString kBaza1 = QStringLiteral("baza1");
const QString kTarifi = QStringLiteral("tarifi");

} // namespace

// Each slot revises the sandbox databases through the program's window or as a separate process.
class TariffRevise : public QObject {
    Q_OBJECT

private slots:
    // Without setQuitOnLastWindowClosed(false), closing the window in one test could end the
    // application before later tests run.
    void initTestCase()
    {
        testing::useSandboxServer();
        QApplication::setQuitOnLastWindowClosed(false);
        desktop::ErrorReporter::instance().configure(QStringLiteral("tariff-revise"),
                                                     desktop::ErrorReporter::Mode::Collect);
    }

    // Errors from the last test are cleared, and baza1 is dropped so that a test without it sees a
    // single pass.
    void init()
    {
        desktop::ErrorReporter::instance().clear();
        fixture::dropDatabase(kBaza1);
    }

    // 86 old codes, 172 split pairs: 170 pairs insert a row and 2 find their new code already
    // present, and the bar ends at 172 over both cases.
    void everyOldCodeOnce_splitsThemAll()
    {
        const QList<Row> rows = everyOldCodeOnce();
        QCOMPARE(rows.size(), 86);
        fixture::createTarifi(kBaza, fixture::WithY2022, rows);
        const QString ratesBefore =
            fixture::scalar(kBaza, QStringLiteral("SELECT GROUP_CONCAT(stapka ORDER BY id) FROM tarifi"));

        const fixture::Outcome o = fixture::runOnce(revise::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(o.label, QStringLiteral("1"));
        QCOMPARE(o.barValue, 172);
        QCOMPARE(o.barMaximum, 172);

        QCOMPARE(fixture::sorted(fixture::tarifi(kBaza)), fixture::expectedRevise(rows));
        // Rows past the original 86 are the inserted ones.
        QCOMPARE(fixture::scalar(kBaza, QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE id > 86")),
                 QStringLiteral("170"));
        QCOMPARE(fixture::scalar(kBaza,
                                 QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE id > 86 AND y2022_1=1 AND y2022=1")),
                 QStringLiteral("170"));
        // These two old rows are marked because a pair's new code equals them, as c3 for
        // 7326909890 shows in statementTexts.
        QCOMPARE(
            fixture::scalar(
                kBaza,
                QStringLiteral("SELECT GROUP_CONCAT(tarifa ORDER BY tarifa) FROM tarifi WHERE id <= 86 AND y2022_1=1")),
            QStringLiteral("7326909890,8415200090"));
        // Every original row started at y2022=0, so all 86 are superseded.
        QCOMPARE(fixture::scalar(kBaza, QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE id <= 86 AND y2022=3")),
                 QStringLiteral("86"));
        // Old rows keep their rates; only inserted rows take the pair's rate.
        QCOMPARE(fixture::scalar(kBaza,
                                 QStringLiteral("SELECT GROUP_CONCAT(stapka ORDER BY id) FROM tarifi WHERE id <= 86")),
                 ratesBefore);

        // The pair's rate, and the old row's description, unit and VAT.
        const QString old = fixture::scalar(
            kBaza,
            QStringLiteral(
                "SELECT CONCAT_WS('|',opis,IFNULL(em,'NULL'),IFNULL(ddv,'NULL')) FROM tarifi WHERE tarifa='2002909100'"));
        // An inserted row copies opis, em and ddv from the old row it was split from.
        const QString inserted = QStringLiteral(
            "SELECT CONCAT_WS('|',opis,IFNULL(em,'NULL'),IFNULL(ddv,'NULL')) FROM tarifi WHERE tarifa='%1'");
        QCOMPARE(fixture::scalar(kBaza, inserted.arg(QStringLiteral("2002909110"))), old);
        QCOMPARE(fixture::scalar(kBaza, inserted.arg(QStringLiteral("2002909190"))), old);
        // tar1 to tar4 are the new code's digits split 4, 2, 2 and 2: 2002909110 gives 2002, 90,
        // 91 and 10.
        QCOMPARE(
            fixture::scalar(
                kBaza,
                QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|',tarifa,tar1,tar2,tar3,tar4,stapka) ORDER BY tarifa) "
                               "FROM tarifi WHERE tarifa LIKE '20029091%' AND id > 86")),
            QStringLiteral("2002909110|2002|90|91|10|25,2002909190|2002|90|91|90|50"));
        // Rates travel with the digits of the built-in row.
        QCOMPARE(fixture::scalar(kBaza, QStringLiteral("SELECT stapka FROM tarifi WHERE tarifa='9612101010'")),
                 QStringLiteral("2.7"));
        // Both scratch tables are gone after the run.
        QCOMPARE(fixture::tables(kBaza), QStringList{kTarifi});
    }

    // Every rate-change code but one present, one of them twice; a rate
    // is stored as the built-in row writes it.
    void rateChanges()
    {
        // changes[0] is left out to show that the rate pass never creates a missing code.
        const auto changes = fixture::rateChanges();
        QList<Row> rows;
        for (qsizetype i = 1; i < changes.size(); ++i) // the first one absent
            rows << row(changes[i].first, QStringLiteral("стока"), QStringLiteral("99"), QStringLiteral("kg"), 18);
        rows << row(QStringLiteral("9401999000"), QStringLiteral("мебел"), QStringLiteral("99"), QStringLiteral("kom"),
                    18);
        fixture::createTarifi(kBaza, fixture::WithY2022, rows);

        testing::StatementRecorder recorder;
        const fixture::Outcome o = fixture::runOnce(revise::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        // The bar value matches everyOldCodeOnce although the rows differ.
        QCOMPARE(o.barValue, 172); // the rate pass does not move the bar

        QCOMPARE(fixture::sorted(fixture::tarifi(kBaza)), fixture::expectedRevise(rows));
        // No split pair matched these codes, so no row was inserted.
        QCOMPARE(fixture::scalar(kBaza, QStringLiteral("SELECT COUNT(*) FROM tarifi")), QString::number(rows.size()));
        QCOMPARE(fixture::scalar(kBaza,
                                 QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE tarifa='%1'").arg(changes[0].first)),
                 QStringLiteral("0"));
        QCOMPARE(
            fixture::scalar(kBaza, QStringLiteral("SELECT GROUP_CONCAT(stapka) FROM tarifi WHERE tarifa='9401999000'")),
            QStringLiteral("2.7,2.7"));
        for (qsizetype i = 1; i < changes.size(); ++i)
            QCOMPARE(
                fixture::scalar(
                    kBaza, QStringLiteral("SELECT stapka FROM tarifi WHERE tarifa='%1' LIMIT 1").arg(changes[i].first)),
                changes[i].second);
        // Statements are recorded per connection name.
        const QStringList sent = recorder.statements(QStringLiteral("MyConnection1"));
        QVERIFY(sent.contains(instance(quoted::c5, {"'2.7'", "'9401999000'"})));
        QVERIFY(sent.contains(instance(quoted::c5, {"'1.7'", "'2815113000'"})));
    }

    // Old codes that tariff-remap marked keep their mark; a new code that
    // is already there is only marked, its rate stays.
    void codesAlreadyThere()
    {
        // 2002909110 already exists and is a new code of 2002909100, so it is only marked and
        // keeps its own opis and rate 7.
        const QList<Row> rows{
            row("2002909100", "домати", "10", "kg", 5, 1), row("2005208000", "грав", "10", "kg", 5, 2),
            row("2005700000", "маслинки", "10", "kg", 5, 0), row("2002909110", "домати А", "7", "kg", 5, 1)};
        fixture::createTarifi(kBaza, fixture::WithY2022, rows);

        const fixture::Outcome o = fixture::runOnce(revise::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(fixture::sorted(fixture::tarifi(kBaza)), fixture::expectedRevise(rows));
        QCOMPARE(
            fixture::scalar(
                kBaza,
                QStringLiteral(
                    "SELECT GROUP_CONCAT(CONCAT_WS('|',tarifa,y2022,y2022_1) ORDER BY id) FROM tarifi WHERE id <= 4")),
            QStringLiteral("2002909100|1|0,2005208000|2|0,2005700000|3|0,2002909110|1|1"));
        QCOMPARE(fixture::scalar(
                     kBaza, QStringLiteral("SELECT CONCAT_WS('|',opis,stapka) FROM tarifi WHERE tarifa='2002909110'")),
                 QStringLiteral("домати А|7"));
        QCOMPARE(fixture::scalar(
                     kBaza,
                     QStringLiteral(
                         "SELECT CONCAT_WS('|',opis,stapka,y2022,y2022_1) FROM tarifi WHERE tarifa='2002909190'")),
                 QStringLiteral("домати|50|1|1"));
    }

    // baza already revised: the second pass revises baza1, rate pass included.
    void secondPass()
    {
        // 9401999000 appears twice so that both rows in baza1 get the new rate.
        const QList<Row> rows{row("2002909100", "домати", "10", "kg", 5), row("7326909890", "шрафови", "4", "kg", 18),
                              row("9401999000", "мебел", "99", "kom", 18),
                              row("9401999000", "мебел Б", "98", "kom", 18)};
        // With the marker already in baza, the run only checks and cleans baza, then revises
        // baza1; the label reads "2".
        fixture::createTarifi(kBaza, fixture::WithY2022 | fixture::WithY2022_1, rows);
        fixture::createTarifi(kBaza1, fixture::WithY2022, rows);
        const QStringList bazaBefore = fixture::tarifi(kBaza);

        testing::StatementRecorder recorder;
        const fixture::Outcome o = fixture::runOnce(revise::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(o.label, QStringLiteral("2"));
        QCOMPARE(o.barValue, 172);
        const QStringList expected =
            wholeRun(QStringList{quoted::qBaza1, quoted::s1, quoted::scratch1, quoted::scratchRates1, quoted::drop,
                                 quoted::drop1, quoted::s2, quoted::useBaza1}
                     + onePass(quoted::r2));
        QCOMPARE(fixedStatements(recorder.statements(QStringLiteral("MyConnection1"))), expected);

        // Nothing in baza changes when it is skipped.
        QCOMPARE(fixture::tarifi(kBaza), bazaBefore);
        QCOMPARE(fixture::sorted(fixture::tarifi(kBaza1)), fixture::expectedRevise(rows));
        QCOMPARE(fixture::scalar(kBaza1,
                                 QStringLiteral("SELECT GROUP_CONCAT(stapka) FROM tarifi WHERE tarifa='9401999000'")),
                 QStringLiteral("2.7,2.7"));
        QCOMPARE(fixture::tables(kBaza1), QStringList{kTarifi});
    }

    // A database that tariff-remap has not updated is refused before
    // anything in it changes; a leftover scratch table there stays too.
    void refusesWithoutY2022_data()
    {
        // Each row names the database that lacks y2022 and the exact statements sent until the
        // refusal.
        QTest::addColumn<bool>("bazaRemapped");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("baza not remapped") << false << "baza" << wholeRun({quoted::qBaza1, quoted::s1, quoted::r1});
        // baza is revised in full before baza1 is refused at r2.
        QTest::newRow("baza1 not remapped") << true << "baza1"
                                            << wholeRun(QStringList{quoted::qBaza1, quoted::s1} + onePass(quoted::r1)
                                                        + QStringList{quoted::s2, quoted::useBaza1, quoted::r2});
    }
    void refusesWithoutY2022()
    {
        QFETCH(bool, bazaRemapped);
        QFETCH(QString, refused);
        QFETCH(QStringList, statements);

        const QList<Row> rows{row("2002909100", "домати", "10", "kg", 5), row("9401999000", "мебел", "99", "kom", 18)};
        fixture::createTarifi(kBaza, bazaRemapped ? fixture::WithY2022 : fixture::NoMarker, rows);
        fixture::createTarifi(kBaza1, bazaRemapped ? fixture::NoMarker : fixture::WithY2022, rows);
        // A scratch-named table in the refused database; without the marker column no scratch
        // check is made, and it stays.
        testing::runSql(QStringLiteral("CREATE TABLE tarifa2022_1 (x int);"), refused);
        const QStringList before = fixture::tarifi(refused);
        const QStringList columnsBefore = fixture::columns(refused, kTarifi);

        testing::StatementRecorder recorder;
        // Driver keeps the window after the run so its close button can be clicked.
        fixture::Driver d(revise::program());
        const fixture::Outcome o = d.run();
        QVERIFY(o.ended);
        QVERIFY(!o.completed);
        QCOMPARE(o.errors.size(), 1);
        // The single error names tariff-remap and the database as "Базата <name> ".
        QVERIFY2(o.errors[0].contains(QStringLiteral("tariff-remap"))
                     && o.errors[0].contains(QStringLiteral("Базата %1 ").arg(refused)),
                 qPrintable(o.errors[0]));
        QCOMPARE(fixedStatements(recorder.statements(QStringLiteral("MyConnection1"))), statements);

        QCOMPARE(fixture::tarifi(refused), before);
        QCOMPARE(fixture::columns(refused, kTarifi), columnsBefore);
        // Expected in the order fixture::tables returns them, the leftover table beside tarifi.
        QCOMPARE(fixture::tables(refused), (QStringList{QStringLiteral("tarifa2022_1"), kTarifi}));
        // In the baza1 case baza's revision stays in place after baza1 is refused.
        if (bazaRemapped)
            QCOMPARE(fixture::sorted(fixture::tarifi(kBaza)), fixture::expectedRevise(rows));

        // The window waits for the user, who closes it with its close button.
        QVERIFY(o.windowVisible);
        QVERIFY(o.closeButtonVisible);
        // Clicking the close button hides the window.
        QTest::mouseClick(d.window().findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
        QVERIFY(!d.window().isVisible());
    }

    void statementTexts()
    {
        // Neither database is marked, so both are revised, one pass each.
        const QList<Row> rows{row("2002909100", "домати", "10", "kg", 5), row("7326909890", "шрафови", "4", "kg", 18),
                              row("9401999000", "мебел", "99", "kom", 18)};
        fixture::createTarifi(kBaza, fixture::WithY2022, rows);
        fixture::createTarifi(kBaza1, fixture::WithY2022, rows);

        testing::StatementRecorder recorder;
        const fixture::Outcome o = fixture::runOnce(revise::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        const QStringList sent = recorder.statements(QStringLiteral("MyConnection1"));

        const QStringList fixed = wholeRun(QStringList{quoted::qBaza1, quoted::s1} + onePass(quoted::r1)
                                           + QStringList{quoted::s2, quoted::useBaza1} + onePass(quoted::r2));
        QCOMPARE(fixedStatements(sent), fixed);
        // Each bulk insert is sent once per pass, twice in all.
        QCOMPARE(sent.count(expectedSplitInsert()), 2);
        QCOMPARE(sent.count(expectedRateInsert()), 2);
        QVERIFY(expectedSplitInsert().startsWith(QStringLiteral(
            "INSERT INTO `tarifa2022_1` VALUES\n('2002909100','2002909110',25),\n('2002909100','2002909190',50),\n")));
        QVERIFY(expectedRateInsert().endsWith(QStringLiteral("),\n('9401999000',2.7),\n('9607190000',7.7)")));

        // Each of these once per pass.
        const QStringList perPass{
            instance(quoted::c, {"'2002'", "'90'", "'91'", "'10'", "'домати'", "'25'", "'kg'", "'2002909110'", "'5'"}),
            instance(quoted::c,
                     {"'7326'", "'90'", "'98'", "'99'", "'шрафови'", "'10'", "'kg'", "'7326909899'", "'18'"}),
            instance(quoted::c3, {"'7326909890'"}),
            instance(quoted::c5, {"'2.7'", "'9401999000'"}),
        };
        // Each statement once in baza and once in baza1.
        for (const QString& s : perPass)
            QVERIFY2(sent.count(s) == 2, qPrintable(s));
        // The supersede marking goes by correspondence row: two per old code.
        for (const QString& code : QStringList{"'2002909100'", "'7326909890'"})
            QCOMPARE(sent.count(instance(quoted::c4, {code})), 4);
        // The insert follows the lookup of the new code, then of the old code.
        const qsizetype at = sent.indexOf(perPass[0]);
        QCOMPARE(sent.mid(at - 2, 2),
                 (QStringList{instance(quoted::q2, {"'2002909110'"}), instance(quoted::q2, {"'2002909100'"})}));
    }

    // The connection is cut before a statement of the run; the next start
    // finishes the work, and both databases end as one uninterrupted run
    // leaves them.
    void anInterruptedRunIsFinishedByTheNextStart_data()
    {
        // An empty value counts from the first statement; "USE `baza1`" counts from the switch, so
        // the same cut hits the second pass.
        QTest::addColumn<QString>("after");     // the statements are counted from the first one starting so
        QTest::addColumn<QString>("statement"); // the cut comes before the occurrence-th one starting so
        QTest::addColumn<int>("occurrence");
        // Each cut point is tried once in the baza pass and once in the baza1 pass.
        for (const auto& [database, after] : {std::pair{"baza", ""}, std::pair{"baza1", "USE `baza1`"}}) {
            const QString from = QString::fromUtf8(after);
            QTest::addRow("%s: right after the marker column", database) << from << "select * from tarifi where" << 1;
            QTest::addRow("%s: in the walk", database) << from << "insert into tarifi" << 2;
            QTest::addRow("%s: before the rate pass", database) << from << "CREATE TABLE `tarifa2022_2`" << 1;
            QTest::addRow("%s: in the rate pass", database) << from << "update tarifi set stapka=" << 2;
            // The 40th supersede update falls partway through the marking.
            QTest::addRow("%s: in the supersede marking", database) << from << "update tarifi set y2022=3" << 40;
            QTest::addRow("%s: between the two drops", database) << from << quoted::drop1 << 1;
        }
        // These two cut points are counted from the start only.
        QTest::newRow("between the passes") << QString() << quoted::useBaza1 << 1;
        QTest::newRow("after both passes") << QString() << quoted::releaseLock << 1;
    }
    void anInterruptedRunIsFinishedByTheNextStart()
    {
        QFETCH(QString, after);
        QFETCH(QString, statement);
        QFETCH(int, occurrence);
        // One row already at y2022=2, and the first three rate-change codes, so every stage has
        // work to do.
        QList<Row> rows{row("2002909100", "домати", "10", "kg", 5), row("7326909890", "шрафови", "4", "kg", 18),
                        row("2005700000", "маслинки", "10", "kg", 5, 2)};
        const auto changes = fixture::rateChanges();
        for (qsizetype i = 0; i < 3; ++i)
            rows << row(changes[i].first, QStringLiteral("стока"), QStringLiteral("99"), QStringLiteral("kg"), 18);
        // Both databases are rebuilt the same way before the baseline and before each cut run.
        const auto reset = [&] {
            fixture::createTarifi(kBaza, fixture::WithY2022, rows);
            fixture::createTarifi(kBaza1, fixture::WithY2022, rows);
        };
        // Static, so the uninterrupted baseline is built once on the first data row and reused;
        // qFatal stops the test if even that run fails.
        static const QStringList uninterrupted = [&] {
            reset();
            if (!fixture::runOnce(revise::program()).completed)
                qFatal("the uninterrupted run did not complete");
            return testing::databaseDigest({kBaza, kBaza1});
        }();
        // The baseline run changed the databases, so they are rebuilt before the cut run.
        reset();
        {
            // The cut lives only in this block, so the next start runs with a working connection.
            testing::ConnectionCut cut(QStringLiteral("MyConnection1"), {after, statement, occurrence});
            fixture::Driver d(revise::program());
            const fixture::Outcome o = d.run();
            QVERIFY(cut.done());
            QVERIFY(o.ended && !o.completed);
            QCOMPARE(o.errors.size(), 1);
        }
        // Clearing here leaves again.errors with the second run's errors only.
        desktop::ErrorReporter::instance().clear();
        const fixture::Outcome again = fixture::runOnce(revise::program());
        QVERIFY2(again.completed, qPrintable(again.errors.join(QLatin1Char('\n'))));
        // Finishing after a cut must leave both databases exactly as one run does.
        QCOMPARE(testing::databaseDigest({kBaza, kBaza1}), uninterrupted);
    }

    // The session opens at the first statement: without a server the
    // window is there and reports the failure, and nothing else happens.
    void serverDownAtFirstStatement()
    {
        // Restored when the test returns, so later tests reach the server again.
        const UnreachableServer down;
        testing::StatementRecorder recorder;
        fixture::Driver d(revise::program());
        const fixture::Outcome o = d.run();
        QVERIFY(o.ended);
        QVERIFY(!o.completed);
        QCOMPARE(o.errors.size(), 1);
        QVERIFY2(o.errors[0].contains(QStringLiteral("connect")), qPrintable(o.errors[0]));
        QVERIFY(o.windowVisible);
        QVERIFY(o.closeButtonVisible);
        // The label still holds its initial text, showing no progress was reported.
        QCOMPARE(o.label, QStringLiteral("Label1"));
        // No statement reached any connection.
        QCOMPARE(recorder.statements(), QStringList());
        // Escape also closes the window after a failure.
        QTest::keyClick(&d.window(), Qt::Key_Escape);
        QVERIFY(!d.window().isVisible());
    }

    // The revision's window is the taller one, its close button (shown after
    // a failure) within it; everything else as in tariff-remap.
    void window()
    {
        // Both markers are set, so the run has nothing to revise but still completes.
        fixture::createTarifi(kBaza, fixture::WithY2022 | fixture::WithY2022_1, {});
        fixture::Driver d(revise::program());
        tariff::Window& w = d.window();
        QCOMPARE(w.windowTitle(), QStringLiteral("ЦАРИНСКА ТАРИФА 2022"));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        // An empty list means the window's layout has no problems.
        QCOMPARE(testing::layoutProblems(w).join(QLatin1Char('\n')), QString());
        const auto* bar = w.findChild<QProgressBar*>(QStringLiteral("bar"));
        // The bar maximum is set when the window is built, before any statement is sent.
        QCOMPARE(bar->maximum(), 6979);
        const auto* close = w.findChild<QPushButton*>(QStringLiteral("closeButton"));
        QVERIFY(close->isHidden());
        // The hidden close button lies within the window's rect.
        QVERIFY(w.rect().contains(close->geometry()));

        const fixture::Outcome o = d.run();
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(o.label, QStringLiteral("1"));
        QCOMPARE(o.barMaximum, 6979);
        // After the run the window is centred on the primary screen.
        QCOMPARE(w.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    }

    // The real executables run as separate processes, so exit code and output are what a caller
    // sees.
    void unattended_data()
    {
        QTest::addColumn<bool>("remapFirst");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("standardError");
        // Only the run after tariff-remap succeeds; the other stops at baza with exit code 1.
        QTest::newRow("after tariff-remap") << true << 0 << QString();
        QTest::newRow("before tariff-remap") << false << 1 << QStringLiteral("tariff-revise: Базата baza ");
    }
    void unattended()
    {
        QFETCH(bool, remapFirst);
        QFETCH(int, exitCode);
        QFETCH(QString, standardError);

        const QList<Row> rows{row("2002909100", "домати", "10", "kg", 5), row("9401999000", "мебел", "99", "kom", 18)};
        // baza starts without y2022, so only tariff-remap makes it revisable.
        fixture::createTarifi(kBaza, fixture::NoMarker, rows);
        if (remapFirst) {
            const testing::ProgramRun remap =
                testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
            QVERIFY2(remap.exitCode == 0, qPrintable(remap.standardError));
        }
        const QStringList before = fixture::tarifi(kBaza);

        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("tariff-revise"), {QStringLiteral("--unattended")});
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.standardError));
        QVERIFY2(run.standardError.contains(standardError), qPrintable(run.standardError));
        if (exitCode == 0) {
            // Only lines carrying the program's prefix are counted as its report.
            const QStringList account =
                run.standardOutput.split(QLatin1Char('\n')).filter(QStringLiteral("tariff-revise: "));
            QCOMPARE(account.size(), 2);
            QVERIFY2(account[0].startsWith(QStringLiteral("tariff-revise: backup of baza: ")), qPrintable(account[0]));
            // 2002909100 splits into two inserted codes and is superseded once; 9401999000 takes
            // the new rate.
            QCOMPARE(account[1],
                     QStringLiteral("tariff-revise: baza: 2 codes inserted, 0 marked, 1 superseded, 1 rates changed"));
            // The old rows keep y2022_1=0, and the inserted rows carry 1 with the pair's rate.
            QCOMPARE(fixture::scalar(
                         kBaza,
                         QStringLiteral(
                             "SELECT GROUP_CONCAT(CONCAT_WS('|',tarifa,stapka,y2022_1) ORDER BY tarifa) FROM tarifi "
                             "WHERE tarifa IN ('2002909100','2002909110','2002909190','9401999000')")),
                     QStringLiteral("2002909100|10|0,2002909110|25|1,2002909190|50|1,9401999000|2.7|0"));
        } else {
            // A refused unattended run leaves baza untouched.
            QCOMPARE(fixture::tarifi(kBaza), before);
        }
    }
};

// Runs the slots of TariffRevise in declaration order, each _data slot feeding the test of the
// same name.
QTEST_MAIN(TariffRevise)
#include "test_revise.moc"
