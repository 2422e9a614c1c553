// tariff-remap driven through its real window on the offscreen platform,
// against small tarifi tables in baza and baza1, and end to end as a
// program.

#include "tarififixture.h"

#include "support/layout.h"
#include "support/testserver.h"

#include "tariff/plan.h"
#include "tariff/remap/program.h"
#include "tariff/run.h"

#include "desktop/errorreporter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest/QtTest>

using fixture::Row;
Q_DECLARE_METATYPE(QList<fixture::Row>)

namespace {

// The statements as the main application's tariff update expects them,
// kept here apart from the program so that a change there shows.
// clang-format off
namespace quoted {
const QString qBaza1 = QStringLiteral("SELECT * FROM information_schema.schemata WHERE schema_name='baza1'");
const QString s1 = QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='tarifi' AND column_name='y2022'");
const QString s2 = QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='baza1' AND table_name='tarifi' AND column_name='y2022'");
const QString CreateTarifi = QStringLiteral("CREATE TABLE `tarifa2022` ( `ct21` varchar(10) NULL, `ct22` varchar(10) NULL ) ENGINE=MyISAM CHARACTER SET='cp1251'");
const QString InsertHead = QStringLiteral("INSERT INTO `tarifa2022` VALUES");
const QString q1 = QStringLiteral("select * from tarifa2022 order by ct21");
const QString c1 = QStringLiteral("ALTER TABLE `tarifi` ADD COLUMN `y2022` int(1) NOT NULL");
const QString q2 = QStringLiteral("select * from tarifi where tarifa=:tar");
const QString c3 = QStringLiteral("update tarifi set y2022=1 where tarifa=:tar");
const QString c = QStringLiteral("insert into tarifi (tar1, tar2, tar3, tar4, opis, stapka, em, tarifa, ddv, y2022) values (:t1, :t2, :t3, :t4, :op, :st, :e, :tar, :ddv_, 1)");
const QString c4 = QStringLiteral("update tarifi set y2022=2 where tarifa=:tar and y2022=0");
const QString drop = QStringLiteral("drop table if exists tarifa2022");
// The index on tarifa the walks look codes up by, added where tarifi has none.
const QString i1 = QStringLiteral("SELECT * FROM information_schema.statistics WHERE table_schema='baza' AND table_name='tarifi' AND column_name='tarifa' AND seq_in_index=1");
const QString i2 = QStringLiteral("SELECT * FROM information_schema.statistics WHERE table_schema='baza1' AND table_name='tarifi' AND column_name='tarifa' AND seq_in_index=1");
const QString ci = QStringLiteral("CREATE INDEX `tarnel_tarifa` ON `tarifi` (`tarifa`)");
const QString di = QStringLiteral("DROP INDEX `tarnel_tarifa` ON `tarifi`");
// A cut pass: what its walk marked or inserted.
const QString walked = QStringLiteral("select tarifa, opis from tarifi where y2022=1");
const QString useBaza1 = QStringLiteral("USE `baza1`");
// The correspondence table still there in a database with the marker column: its pass was cut.
const QString scratch1 = QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='tarifa2022'");
const QString scratch2 = QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema='baza1' AND table_name='tarifa2022'");
// The server's maintenance lock around the whole run.
const QString takeLock = QStringLiteral("SELECT GET_LOCK('tarnel_maintenance', 0) AS taken, IS_USED_LOCK('tarnel_maintenance') AS holder");
const QString shortIdleTimeout = QStringLiteral("SET SESSION wait_timeout=120");
const QString releaseLock = QStringLiteral("SELECT RELEASE_LOCK('tarnel_maintenance')");
} // namespace quoted
// clang-format on

const QString kOpis2022 = QStringLiteral("тарифа 2022");

// The text with each ":name" marker replaced by the next value.
QString instance(QString text, const QStringList& values)
{
    static const QRegularExpression marker(QStringLiteral(":[A-Za-z0-9_]+"));
    for (const QString& v : values)
        text.replace(text.indexOf(marker), marker.match(text).capturedLength(), v);
    return text;
}

// Matches any text sent for the statement, whatever its parameter values.
QRegularExpression anyInstance(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral(":[A-Za-z0-9_]+"));
    static const QString literal = QStringLiteral("(NULL|'(?:[^'\\\\]|\\\\.)*')");
    QString pattern;
    qsizetype at = 0;
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pattern += QRegularExpression::escape(text.mid(at, m.capturedStart() - at)) + literal;
        at = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(text.mid(at));
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
}

// The statements of the walk and the supersede marking, which depend on
// the data; everything else comes in a fixed order.
bool isRowStatement(const QString& s)
{
    static const QList<QRegularExpression> rowStatements{anyInstance(quoted::q2), anyInstance(quoted::c3),
                                                         anyInstance(quoted::c), anyInstance(quoted::c4)};
    return std::any_of(rowStatements.cbegin(), rowStatements.cend(),
                       [&](const QRegularExpression& r) { return r.match(s).hasMatch(); });
}

QStringList fixedStatements(const QStringList& sent)
{
    QStringList out;
    for (const QString& s : sent)
        if (!isRowStatement(s))
            out << (s.startsWith(quoted::InsertHead) ? quoted::InsertHead : s);
    return out;
}

// The INSERT of the built-in pairs, built here from the data file.
QString expectedInsert()
{
    QStringList rows;
    for (const fixture::Pair& p : fixture::remapPairs())
        rows << QStringLiteral("('%1','%2')").arg(p.oldCode, p.newCode);
    return quoted::InsertHead + QLatin1Char('\n') + rows.join(QStringLiteral(",\n"));
}

// One pass over `database` (baza or baza1), whose tarifi has no index on tarifa.
QStringList onePass(const QString& database)
{
    const QString& index = database == QLatin1String("baza") ? quoted::i1 : quoted::i2;
    return {quoted::drop, quoted::CreateTarifi, quoted::InsertHead, quoted::q1, index,
            quoted::ci,   quoted::c1,           quoted::q1,         quoted::di};
}

// The pass again over a database where it was cut: the marker column is
// there, and the walk goes on after the pairs whose marks it finds.
QStringList resumedPass(const QString& database)
{
    const QString& index = database == QLatin1String("baza") ? quoted::i1 : quoted::i2;
    return {quoted::drop, quoted::CreateTarifi, quoted::InsertHead, quoted::q1, index,
            quoted::ci,   quoted::walked,       quoted::q1,         quoted::di};
}

// The statements of a whole run: the lock taken first and released last.
QStringList wholeRun(const QStringList& statements)
{
    return QStringList{quoted::takeLock, quoted::shortIdleTimeout} + fixture::preflightReads() + statements
        + QStringList{quoted::releaseLock};
}

Row row(const QString& code, const QString& opis, std::optional<QString> stapka, std::optional<QString> em,
        std::optional<int> ddv, int y2022 = 0)
{
    return Row{code, opis, stapka, em, ddv, y2022};
}

// Each old code of the pairs once, with descriptions, rates, units and VAT
// that differ from row to row (nulls among them).
QList<Row> everyOldCodeOnce()
{
    QStringList codes;
    for (const fixture::Pair& p : fixture::remapPairs())
        if (!codes.contains(p.oldCode))
            codes << p.oldCode;
    static const QList<std::optional<QString>> rates{QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("2.7"),
                                                     std::nullopt, QStringLiteral("0")};
    static const QList<std::optional<QString>> units{QStringLiteral("kg"), QStringLiteral("kom"), std::nullopt};
    static const QList<std::optional<int>> vat{18, 5, std::nullopt, 0};
    QList<Row> rows;
    for (qsizetype i = 0; i < codes.size(); ++i)
        rows << row(codes[i], QStringLiteral("стока %1").arg(codes[i]), rates[i % rates.size()],
                    units[i % units.size()], vat[i % vat.size()]);
    return rows;
}

// Rows of tarifi around three reverse chains of the built-in pairs, where a
// pair inserts a code that is the old code of pairs walked before it (which
// found it missing):
//   8701800020 -> 8701401100 inserts the old code of 8701401100 -> 8701300000
//     and -> 8701390020, walked before it;
//   2905223000 -> 2905122000 inserts the old code of four pairs walked after
//     the identical pair 2905122000 -> 2905122000, which found nothing;
//   0712229910 -> 0712901900 is no reverse chain but inserts a merged new
//     code: it is also the new code of 0712214000 (absent) walked before,
//     and of the identical pair walked after it, before the pairs of its
//     old code 0712901900.
// One old code twice, a merged new code already there, a code of no pair.
QList<Row> chainedRows()
{
    return {row("8701800020", "трактори", "5", "kom", 18),  row("8701800020", "трактори 2", "7", "kg", 5),
            row("2905223000", "алкохоли", "6.5", "kg", 18), row("0712229910", "зеленчук", "0", "kg", 5),
            row("0712291000", "суви", "10", "kg", 18),      row("0712409810", "мешавини", "3", "kg", 18),
            row("0306199000", "ракови", "5", "kg", 18),     row("9999999999", "друго", "1", "kg", 18)};
}

// Whether the pair of the built-in data from `oldCode` to `code` is a
// reverse chain: some pair walked before it has `code` as its old code and
// another new code.
bool isReverseChain(const QString& oldCode, const QString& code)
{
    QList<fixture::Pair> pairs = fixture::remapPairs();
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const fixture::Pair& a, const fixture::Pair& b) { return a.oldCode < b.oldCode; });
    bool walkedBefore = false;
    for (const fixture::Pair& p : pairs) {
        if (p.oldCode == oldCode && p.newCode == code)
            return walkedBefore;
        walkedBefore = walkedBefore || (p.oldCode == code && p.newCode != code);
    }
    return false;
}

// The start of the statement that inserts `code` into tarifi.
QString insertOf(const QString& code)
{
    return QStringLiteral("insert into tarifi (tar1, tar2, tar3, tar4, opis, stapka, em, tarifa, ddv, y2022) "
                          "values ('%1', '%2', '%3', '%4'")
        .arg(code.mid(0, 4), code.mid(4, 2), code.mid(6, 2), code.mid(8, 2));
}

} // namespace

// The program's own lines of standard output.
// The account's lines of the databases (the backups' lines are counted apart).
QStringList accountLines(const QString& output)
{
    return output.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^tariff-remap: (?!backup of )")));
}

QStringList backupLines(const QString& output)
{
    return output.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^tariff-remap: backup of ")));
}

class TariffRemap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testing::useSandboxServer();
        QApplication::setQuitOnLastWindowClosed(false);
        desktop::ErrorReporter::instance().configure(QStringLiteral("tariff-remap"),
                                                     desktop::ErrorReporter::Mode::Collect);
    }

    void init()
    {
        desktop::ErrorReporter::instance().clear();
        fixture::dropDatabase(QStringLiteral("baza1"));
    }

    void everyOldCodeOnce_insertsTheMissingNewCodes()
    {
        const QList<Row> rows = everyOldCodeOnce();
        QCOMPARE(rows.size(), 607);
        fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);

        const fixture::Outcome o = fixture::runOnce(remap::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(o.label, QStringLiteral("1"));
        QCOMPARE(o.barValue, 1204);
        QCOMPARE(o.barMaximum, 1204);
        QVERIFY(!o.windowVisible);

        const QString baza = QStringLiteral("baza");
        QCOMPARE(fixture::sorted(fixture::tarifi(baza)), fixture::expectedRemap(rows));
        QCOMPARE(fixture::scalar(baza, QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE id > 607")),
                 QStringLiteral("679"));
        QCOMPARE(fixture::scalar(baza, QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE y2022=1")),
                 QStringLiteral("864"));
        QCOMPARE(fixture::scalar(baza, QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE y2022=2")),
                 QStringLiteral("422"));
        QCOMPARE(fixture::scalar(baza, QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE y2022=0")),
                 QStringLiteral("0"));
        QCOMPARE(fixture::scalar(
                     baza, QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE id > 607 AND opis<>'%1'").arg(kOpis2022)),
                 QStringLiteral("0"));
        // '0309900000' merges seven old codes; the lowest present one gives its row.
        const QString copied =
            QStringLiteral("SELECT CONCAT_WS('|', IFNULL(stapka,'NULL'), IFNULL(em,'NULL'), IFNULL(ddv,'NULL')) "
                           "FROM tarifi WHERE tarifa='%1'");
        QCOMPARE(fixture::scalar(baza, copied.arg(QStringLiteral("0309900000"))),
                 fixture::scalar(baza, copied.arg(QStringLiteral("0306199000"))));
        QCOMPARE(fixture::scalar(
                     baza,
                     QStringLiteral(
                         "SELECT CONCAT_WS('|',tar1,tar2,tar3,tar4,opis,y2022) FROM tarifi WHERE tarifa='0309900000'")),
                 QStringLiteral("0309|90|00|00|тарифа 2022|1"));
        QCOMPARE(fixture::tables(baza), QStringList{QStringLiteral("tarifi")});
    }

    void shapes_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("checks"); // "query" TAB "expected value"

        QTest::newRow("code present twice")
            << QList<Row>{row("0302924090", "риба А", "8", "kg", 18), row("0302924090", "риба Б", "12", "kom", 5),
                          row("0309900000", "мешано", "3", "kg", 18), row("0309900000", "мешано Б", "4", "kg", 5)}
            << QStringList{
                   "SELECT GROUP_CONCAT(y2022 ORDER BY id) FROM tarifi WHERE tarifa='0302924090'\t2,2",
                   "SELECT GROUP_CONCAT(y2022 ORDER BY id) FROM tarifi WHERE tarifa='0309900000'\t1,1",
                   "SELECT GROUP_CONCAT(CONCAT_WS('|',opis,stapka) ORDER BY id) FROM tarifi WHERE tarifa='0309900000'\tмешано|3,мешано Б|4",
                   "SELECT CONCAT_WS('|',opis,stapka,em,ddv,y2022) FROM tarifi WHERE tarifa='0302209800'\tтарифа 2022|8|kg|18|1",
                   "SELECT CONCAT_WS('|',opis,stapka,em,ddv,y2022) FROM tarifi WHERE tarifa='0302994090'\tтарифа 2022|8|kg|18|1",
                   "SELECT COUNT(*) FROM tarifi\t6",
               };
        QTest::newRow("both codes absent")
            << QList<Row>{row("9999999999", "друго", "1", "kg", 18)}
            << QStringList{
                   "SELECT CONCAT_WS('|',tarifa,opis,stapka,em,ddv,y2022) FROM tarifi\t9999999999|друго|1|kg|18|0",
                   "SELECT COUNT(*) FROM tarifi\t1"};
        QTest::newRow("chain")
            << QList<Row>{row("8462211000", "преси", "2.7", "kom", 18)}
            << QStringList{
                   "SELECT CONCAT_WS('|',tar1,tar2,tar3,tar4,opis,stapka,em,ddv,y2022) FROM tarifi WHERE tarifa='8462291000'\t8462|29|10|00|тарифа 2022|2.7|kom|18|1",
                   "SELECT y2022 FROM tarifi WHERE tarifa='8462211000'\t2",
                   "SELECT COUNT(*) FROM tarifi WHERE tarifa IN ('8462221000','8462229000','8462231000','8462241000',"
                   "'8462251000','8462261000','8462269000') AND opis='тарифа 2022' AND stapka='2.7' AND em='kom' AND ddv=18 AND y2022=1\t7",
                   "SELECT COUNT(*) FROM tarifi\t9",
               };
    }
    void shapes()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QStringList, checks);
        fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);

        const fixture::Outcome o = fixture::runOnce(remap::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(o.barValue, 1204); // every pair advances the bar, written or not

        QCOMPARE(fixture::sorted(fixture::tarifi(QStringLiteral("baza"))), fixture::expectedRemap(rows));
        for (const QString& check : checks) {
            const QStringList parts = check.split(QLatin1Char('\t'));
            QCOMPARE(fixture::scalar(QStringLiteral("baza"), parts[0]), parts[1]);
        }
    }

    // Which databases a start updates, by their marker columns and the
    // correspondence table. A database not yet updated holds a leftover
    // table of a pass that failed before adding the marker column; one
    // whose pass was cut holds the marker column and the table.
    void markerColumn_data()
    {
        QTest::addColumn<int>("baza");  // 1: not yet updated, 2: updated, 3: pass cut
        QTest::addColumn<int>("baza1"); // 0: none, else as baza
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("barValue");
        QTest::addColumn<int>("barMaximum");
        QTest::addColumn<QStringList>("statements");

        const QStringList main{quoted::qBaza1, quoted::s1};
        QTest::newRow("baza updated, no baza1")
            << 2 << 0 << "1" << 0 << 6979 << wholeRun(main + QStringList{quoted::scratch1, quoted::drop});
        QTest::newRow("baza updated, baza1 not")
            << 2 << 1 << "2" << 1204 << 1204
            << wholeRun(main + QStringList{quoted::scratch1, quoted::drop, quoted::s2, quoted::useBaza1}
                        + onePass("baza1") + QStringList{quoted::drop});
        QTest::newRow("both updated")
            << 2 << 2 << "2" << 0 << 6979
            << wholeRun(main + QStringList{quoted::scratch1, quoted::drop, quoted::s2, quoted::scratch2});
        QTest::newRow("neither updated") << 1 << 1 << "2" << 1204 << 1204
                                         << wholeRun(main + onePass("baza")
                                                     + QStringList{quoted::drop, quoted::s2, quoted::useBaza1}
                                                     + onePass("baza1") + QStringList{quoted::drop});
        QTest::newRow("baza cut, no baza1")
            << 3 << 0 << "1" << 1204 << 1204
            << wholeRun(main + QStringList{quoted::scratch1} + resumedPass("baza") + QStringList{quoted::drop});
        QTest::newRow("baza updated, baza1 cut")
            << 2 << 3 << "2" << 1204 << 1204
            << wholeRun(main
                        + QStringList{quoted::scratch1, quoted::drop, quoted::s2, quoted::scratch2, quoted::useBaza1}
                        + resumedPass("baza1") + QStringList{quoted::drop});
    }
    void markerColumn()
    {
        QFETCH(int, baza);
        QFETCH(int, baza1);
        QFETCH(QString, label);
        QFETCH(int, barValue);
        QFETCH(int, barMaximum);
        QFETCH(QStringList, statements);

        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18), row("0302924090", "риба", "8", "kg", 18),
                              row("9999999999", "друго", "1", "kg", 18)};
        const QString leftover = QStringLiteral("CREATE TABLE tarifa2022 (ct21 varchar(10), ct22 varchar(10)); "
                                                "INSERT INTO tarifa2022 VALUES ('1111111111','2222222222');");
        const auto create = [&](const QString& database, int state) {
            fixture::createTarifi(database, state == 1 ? fixture::NoMarker : fixture::WithY2022, rows);
            if (state != 2)
                testing::runSql(leftover, database);
        };
        create(QStringLiteral("baza"), baza);
        if (baza1)
            create(QStringLiteral("baza1"), baza1);
        const QStringList bazaBefore = fixture::tarifi(QStringLiteral("baza"));
        const QStringList baza1Before = baza1 ? fixture::tarifi(QStringLiteral("baza1")) : QStringList();

        testing::StatementRecorder recorder;
        const fixture::Outcome o = fixture::runOnce(remap::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        QVERIFY(!o.windowVisible);
        QCOMPARE(o.label, label);
        QCOMPARE(o.barValue, barValue);
        QCOMPARE(o.barMaximum, barMaximum);
        QCOMPARE(fixedStatements(recorder.statements(QStringLiteral("MyConnection1"))), statements);

        // Every database found ends with its tarifi updated and only that table.
        const QString bazaName = QStringLiteral("baza");
        QCOMPARE(fixture::sorted(fixture::tarifi(bazaName)),
                 baza == 2 ? fixture::sorted(bazaBefore) : fixture::expectedRemap(rows));
        QCOMPARE(fixture::tables(bazaName), QStringList{QStringLiteral("tarifi")});
        if (baza1) {
            QCOMPARE(fixture::sorted(fixture::tarifi(QStringLiteral("baza1"))),
                     baza1 == 2 ? fixture::sorted(baza1Before) : fixture::expectedRemap(rows));
            QCOMPARE(fixture::tables(QStringLiteral("baza1")), QStringList{QStringLiteral("tarifi")});
        }
    }

    // A failure in the walk of baza leaves it with its marker column and
    // its correspondence table; once the cause is mended, the next start
    // runs the pass over baza again to its end and goes on to baza1.
    void failureInTheWalkOfBaza()
    {
        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18), row("8462211000", "преси", "2.7", "kom", 18)};
        fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);
        fixture::createTarifi(QStringLiteral("baza1"), fixture::NoMarker, rows);
        testing::runSql(
            QStringLiteral(
                "DELIMITER //\n"
                "CREATE TRIGGER broken BEFORE INSERT ON tarifi FOR EACH ROW "
                "IF NEW.tarifa='0309900000' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='walk broke'; END IF//\n"
                "DELIMITER ;\n"),
            QStringLiteral("baza"));

        fixture::Driver first(remap::program());
        QVERIFY(!first.state().closeButtonVisible);
        fixture::Outcome o = first.run();
        QVERIFY(o.ended);
        QVERIFY(!o.completed);
        QCOMPARE(o.errors, QStringList{QStringLiteral("walk broke.")});
        QVERIFY(o.windowVisible);
        QVERIFY(o.closeButtonVisible);
        QCOMPARE(o.label, QStringLiteral("2"));
        QCOMPARE(o.barMaximum, 1204);
        QVERIFY2(o.barValue >= 10 && o.barValue <= 11, qPrintable(QString::number(o.barValue)));
        QVERIFY(fixture::columns(QStringLiteral("baza"), QStringLiteral("tarifi")).contains(QStringLiteral("y2022")));
        QVERIFY(fixture::tables(QStringLiteral("baza")).contains(QStringLiteral("tarifa2022")));
        QVERIFY(!fixture::columns(QStringLiteral("baza1"), QStringLiteral("tarifi")).contains(QStringLiteral("y2022")));
        // The user closes the borderless window once the message is read.
        QTest::keyClick(&first.window(), Qt::Key_Escape);
        QVERIFY(!first.window().isVisible());

        testing::runSql(QStringLiteral("DROP TRIGGER broken;"), QStringLiteral("baza"));
        desktop::ErrorReporter::instance().clear();
        o = fixture::runOnce(remap::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(fixture::sorted(fixture::tarifi(QStringLiteral("baza"))), fixture::expectedRemap(rows));
        QCOMPARE(fixture::tables(QStringLiteral("baza")), QStringList{QStringLiteral("tarifi")});
        QCOMPARE(fixture::sorted(fixture::tarifi(QStringLiteral("baza1"))), fixture::expectedRemap(rows));
    }

    // A correspondence table left by a pass that failed before adding the
    // marker column, of whatever shape, no longer blocks the start.
    void leftoverTableWithoutMarkerColumn()
    {
        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18)};
        fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);
        testing::runSql(QStringLiteral("CREATE TABLE tarifa2022 (x int); INSERT INTO tarifa2022 VALUES (1);"),
                        QStringLiteral("baza"));

        const fixture::Outcome o = fixture::runOnce(remap::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        QCOMPARE(fixture::sorted(fixture::tarifi(QStringLiteral("baza"))), fixture::expectedRemap(rows));
        QCOMPARE(fixture::tables(QStringLiteral("baza")), QStringList{QStringLiteral("tarifi")});
    }

    void statementTexts()
    {
        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18),
                              row("8462211000", "преси", std::nullopt, "kom", 18)};
        fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);
        fixture::createTarifi(QStringLiteral("baza1"), fixture::NoMarker, rows);

        testing::StatementRecorder recorder;
        const fixture::Outcome o = fixture::runOnce(remap::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        const QStringList sent = recorder.statements(QStringLiteral("MyConnection1"));

        const QStringList fixed = wholeRun(QStringList{quoted::qBaza1, quoted::s1} + onePass("baza")
                                           + QStringList{quoted::drop, quoted::s2, quoted::useBaza1} + onePass("baza1")
                                           + QStringList{quoted::drop});
        QCOMPARE(fixedStatements(sent), fixed);
        const QString insert = expectedInsert();
        QCOMPARE(sent.count(insert), 2);
        QVERIFY(insert.startsWith(QStringLiteral("INSERT INTO `tarifa2022` VALUES\n('0208909800','0208909800'),\n"
                                                 "('0208909800','0410101000'),\n")));
        QVERIFY(insert.endsWith(QStringLiteral("),\n('9706000000','9706100000'),\n('9706000000','9706900000')")));

        // The pair ('0306199000','0309900000'): the new code is missing, the
        // old code's row gives the new one.
        const QStringList insert0309{
            instance(quoted::q2, {"'0309900000'"}), instance(quoted::q2, {"'0306199000'"}),
            instance(quoted::c,
                     {"'0309'", "'90'", "'00'", "'00'", "'тарифа 2022'", "'5'", "'kg'", "'0309900000'", "'18'"})};
        // A null rate of the old row travels as NULL.
        const QString insert8462 = instance(
            quoted::c, {"'8462'", "'29'", "'10'", "'00'", "'тарифа 2022'", "NULL", "'kom'", "'8462291000'", "'18'"});
        QCOMPARE(sent.count(insert0309[2]), 2); // once per pass
        QCOMPARE(sent.count(insert8462), 2);
        const qsizetype at = sent.indexOf(insert0309[2]) - 2;
        QCOMPARE(sent.mid(at, 3), insert0309);
        QCOMPARE(sent.count(instance(quoted::c3, {"'0306199000'"})), 2); // the identical pair
        QCOMPARE(sent.count(instance(quoted::c4, {"'8462211000'"})), 2);

        const QRegularExpression supersede = anyInstance(quoted::c4);
        const auto supersedes =
            std::count_if(sent.cbegin(), sent.cend(), [&](const QString& s) { return supersede.match(s).hasMatch(); });
        QCOMPARE(supersedes, 2 * 1204);
    }

    // The connection is cut before a statement of the run; the next start
    // finishes the work, and both databases end as one uninterrupted run
    // leaves them.
    void anInterruptedRunIsFinishedByTheNextStart_data()
    {
        QTest::addColumn<QString>("after");     // the statements are counted from the first one starting so
        QTest::addColumn<QString>("statement"); // the cut comes before the occurrence-th one starting so
        QTest::addColumn<int>("occurrence");
        for (const auto& [database, after] : {std::pair{"baza", ""}, std::pair{"baza1", "USE `baza1`"}}) {
            const QString from = QString::fromUtf8(after);
            QTest::addRow("%s: right after the marker column", database) << from << "select * from tarifi where" << 1;
            QTest::addRow("%s: in the walk", database) << from << "insert into tarifi" << 2;
            QTest::addRow("%s: in the supersede marking", database) << from << "update tarifi set y2022=2" << 600;
            QTest::addRow("%s: before the closing drop", database) << from << quoted::drop << 2;
        }
        QTest::newRow("baza: right after the temporary index") << QString() << quoted::c1 << 1;
        QTest::newRow("baza1: before the temporary index goes") << quoted::useBaza1 << quoted::di << 1;
        QTest::newRow("between the passes") << QString() << quoted::useBaza1 << 1;
        QTest::newRow("after both passes") << QString() << quoted::releaseLock << 1;
    }
    void anInterruptedRunIsFinishedByTheNextStart()
    {
        QFETCH(QString, after);
        QFETCH(QString, statement);
        QFETCH(int, occurrence);
        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18), row("8462211000", "преси", "2.7", "kom", 18),
                              row("0302924090", "риба", "8", "kg", 18), row("9999999999", "друго", "1", "kg", 18)};
        const auto reset = [&] {
            fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);
            fixture::createTarifi(QStringLiteral("baza1"), fixture::NoMarker, rows);
        };
        const QStringList databases{QStringLiteral("baza"), QStringLiteral("baza1")};
        static const QStringList uninterrupted = [&] {
            reset();
            if (!fixture::runOnce(remap::program()).completed)
                qFatal("the uninterrupted run did not complete");
            return testing::databaseDigest(databases);
        }();
        reset();
        {
            testing::ConnectionCut cut(QStringLiteral("MyConnection1"), {after, statement, occurrence});
            fixture::Driver d(remap::program());
            const fixture::Outcome o = d.run();
            QVERIFY(cut.done());
            QVERIFY(o.ended && !o.completed);
            QCOMPARE(o.errors.size(), 1);
        }
        desktop::ErrorReporter::instance().clear();
        const fixture::Outcome again = fixture::runOnce(remap::program());
        QVERIFY2(again.completed, qPrintable(again.errors.join(QLatin1Char('\n'))));
        QCOMPARE(testing::databaseDigest(databases), uninterrupted);
    }

    // A pass cut in its code walk just before or just after a pair inserts
    // a reverse chain's code, in either database: the plan of the next start
    // counts what that start then does, and both databases end as one
    // uninterrupted run leaves them.
    void aCutWalkOverReverseChainsEndsAsAnUninterruptedOne_data()
    {
        QTest::addColumn<QString>("database"); // whose pass is cut; baza1 only: baza holds no chain
        QTest::addColumn<QString>("chain");    // the old and the new code of the pair inserting the chained code
        QTest::addColumn<bool>("reverseChain");
        QTest::addColumn<bool>("inserted"); // the cut comes right after that insert, or right before it
        const std::pair<const char*, bool> chains[]{
            {"8701800020 8701401100", true}, {"2905223000 2905122000", true}, {"0712229910 0712901900", false}};
        for (const char* database : {"baza", "baza1"})
            for (const auto& [chain, reverseChain] : chains)
                for (const bool inserted : {false, true})
                    QTest::addRow("%s: %s, %s", database, chain, inserted ? "after" : "before")
                        << database << chain << reverseChain << inserted;
    }
    void aCutWalkOverReverseChainsEndsAsAnUninterruptedOne()
    {
        QFETCH(QString, database);
        QFETCH(QString, chain);
        QFETCH(bool, reverseChain);
        QFETCH(bool, inserted);
        const QString oldCode = chain.section(QLatin1Char(' '), 0, 0);
        const QString code = chain.section(QLatin1Char(' '), 1, 1);
        const tariff::Program& program = remap::program();
        const QString baza = QStringLiteral("baza"), baza1 = QStringLiteral("baza1");
        const QStringList databases{baza, baza1};
        const QList<Row> plain{row("0306199000", "ракови", "5", "kg", 18), row("9999999999", "друго", "1", "kg", 18)};
        const auto reset = [&] {
            fixture::createTarifi(baza, fixture::NoMarker, database == baza ? chainedRows() : plain);
            fixture::createTarifi(baza1, fixture::NoMarker, chainedRows());
        };
        static const QStringList uninterrupted = [&] {
            reset();
            const tariff::Journal none;
            tariff::Run(program, none).mainPass();
            if (fixture::sorted(fixture::tarifi(baza1)) != fixture::expectedRemap(chainedRows()))
                qFatal("the uninterrupted run does not leave what the model of the walk does");
            return testing::databaseDigest({baza1});
        }();
        QVERIFY2(isReverseChain(oldCode, code) == reverseChain, "the built-in pairs changed: choose other chains");

        reset();
        {
            // The insert of the chained code, or the lookup that follows it.
            const testing::ConnectionCut::Point point = inserted
                ? testing::ConnectionCut::Point{insertOf(code), QStringLiteral("select * from tarifi"), 1}
                : testing::ConnectionCut::Point{QString(), insertOf(code), 1};
            testing::ConnectionCut cut(QStringLiteral("MyConnection1"), point);
            const tariff::Journal none;
            QVERIFY_THROWS_EXCEPTION(db::Error, tariff::Run(program, none).mainPass());
            QVERIFY(cut.done());
        }
        QCOMPARE(fixture::scalar(database, QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE tarifa='%1'").arg(code)),
                 inserted ? QStringLiteral("1") : QStringLiteral("0"));

        tariff::PlanAccount planned(program);
        fixture::planMainPass(program, planned);
        tariff::PlanAccount done(program);
        fixture::runMainPass(program, done);
        QCOMPARE(planned.databases().size(), done.databases().size());
        for (qsizetype i = 0; i < done.databases().size(); ++i) {
            QCOMPARE(planned.databases()[i].state, done.databases()[i].state);
            for (const tariff::Change k : planned.kinds())
                QCOMPARE(planned.databases()[i].counts[k], done.databases()[i].counts[k]);
        }
        QCOMPARE(done.databases().value(database == baza ? 0 : 1).state,
                 QStringLiteral("would finish an interrupted pass"));

        QCOMPARE(testing::databaseDigest({baza1}), uninterrupted);
        if (database == baza)
            QCOMPARE(fixture::sorted(fixture::tarifi(baza)), fixture::expectedRemap(chainedRows()));
    }

    // The walks look codes up through an index on tarifa: one of tarifi's
    // own, or one the pass adds and drops again (also when a cut pass left
    // it). Either way tarifi ends with the indexes it had.
    void codeIndex_data()
    {
        QTest::addColumn<QString>("indexes");  // statements run on baza's tarifi before the run
        QTest::addColumn<bool>("cut");         // baza's pass cut: the marker column and the scratch table there
        QTest::addColumn<QStringList>("sent"); // the index statements the run sends
        QTest::addColumn<QString>("after");    // the indexes of tarifi after the run: name:column,...
        const QString own = QStringLiteral("CREATE INDEX sifra ON tarifi (tarifa)");
        const QString ours = QStringLiteral("CREATE INDEX tarnel_tarifa ON tarifi (tarifa)");
        QTest::newRow("none") << QString() << false << QStringList{quoted::i1, quoted::ci, quoted::di} << "PRIMARY:id";
        QTest::newRow("own") << own << false << QStringList{quoted::i1} << "PRIMARY:id sifra:tarifa";
        QTest::newRow("own, tarifa first of two") << "CREATE UNIQUE INDEX kod ON tarifi (tarifa, id)" << false
                                                  << QStringList{quoted::i1} << "PRIMARY:id kod:tarifa kod:id";
        QTest::newRow("tarifa second only")
            << "CREATE INDEX delovi ON tarifi (tar1, tarifa)" << false
            << QStringList{quoted::i1, quoted::ci, quoted::di} << "PRIMARY:id delovi:tar1 delovi:tarifa";
        QTest::newRow("left by a cut pass") << ours << true << QStringList{quoted::i1, quoted::di} << "PRIMARY:id";
        QTest::newRow("left by a cut pass, beside an own")
            << ours + QStringLiteral("; ") + own << true << QStringList{quoted::i1, quoted::di}
            << "PRIMARY:id sifra:tarifa";
    }
    void codeIndex()
    {
        QFETCH(QString, indexes);
        QFETCH(bool, cut);
        QFETCH(QStringList, sent);
        QFETCH(QString, after);
        const QString baza = QStringLiteral("baza");
        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18), row("8462211000", "преси", "2.7", "kom", 18)};
        fixture::createTarifi(baza, cut ? fixture::WithY2022 : fixture::NoMarker, rows);
        if (cut)
            testing::runSql(QStringLiteral("CREATE TABLE tarifa2022 (ct21 varchar(10), ct22 varchar(10))"), baza);
        if (!indexes.isEmpty())
            testing::runSql(indexes, baza);

        testing::StatementRecorder recorder;
        tariff::PlanAccount plan(remap::program());
        fixture::planMainPass(remap::program(), plan);
        for (const QString& s : recorder.statements())
            QVERIFY2(testing::isRead(s), qPrintable(s));
        QCOMPARE(plan.databases().value(0).index,
                 sent.contains(quoted::ci)       ? tariff::CodeIndex::Temporary
                     : sent.contains(quoted::di) ? tariff::CodeIndex::LeftOver
                                                 : tariff::CodeIndex::Own);

        recorder.clear();
        const fixture::Outcome o = fixture::runOnce(remap::program());
        QVERIFY2(o.completed, qPrintable(o.errors.join(QLatin1Char('\n'))));
        const QStringList indexStatements{quoted::i1, quoted::i2, quoted::ci, quoted::di};
        QStringList sentIndex;
        for (const QString& s : recorder.statements(QStringLiteral("MyConnection1")))
            if (indexStatements.contains(s))
                sentIndex << s;
        QCOMPARE(sentIndex, sent);
        QCOMPARE(fixture::sorted(fixture::tarifi(baza)), fixture::expectedRemap(rows));
        QCOMPARE(fixture::scalar(baza,
                                 QStringLiteral("SELECT GROUP_CONCAT(CONCAT(index_name, ':', column_name) "
                                                "ORDER BY index_name<>'PRIMARY', index_name, seq_in_index "
                                                "SEPARATOR ' ') FROM information_schema.statistics "
                                                "WHERE table_schema='baza' AND table_name='tarifi'")),
                 after);
    }

    // Another maintenance program holds the server: the window reports it
    // and changes nothing, an unattended start too, with exit code 1; once
    // the other one has finished, a start updates both databases.
    void anotherMaintenanceProgramIsRunning()
    {
        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18), row("0302924090", "риба", "8", "kg", 18)};
        fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);
        fixture::createTarifi(QStringLiteral("baza1"), fixture::NoMarker, rows);
        const QStringList databases{QStringLiteral("baza"), QStringLiteral("baza1")};
        const QStringList untouched = testing::databaseDigest(databases);
        {
            testing::OtherMaintenanceRun other;
            const QString message =
                QStringLiteral("Another maintenance program is running on this server (connection %1); "
                               "try again when it has finished.")
                    .arg(other.connectionId());
            testing::StatementRecorder recorder;
            fixture::Driver d(remap::program());
            const fixture::Outcome o = d.run();
            QVERIFY(o.ended && !o.completed);
            QCOMPARE(o.errors, QStringList{message});
            QVERIFY(o.closeButtonVisible);
            QCOMPARE(recorder.statements(QStringLiteral("MyConnection1")), QStringList{quoted::takeLock});

            const testing::ProgramRun run =
                testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.standardError.contains(QStringLiteral("tariff-remap: ") + message),
                     qPrintable(run.standardError));
            QCOMPARE(testing::databaseDigest(databases), untouched);
        }
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        QCOMPARE(fixture::sorted(fixture::tarifi(QStringLiteral("baza"))), fixture::expectedRemap(rows));
        QCOMPARE(fixture::sorted(fixture::tarifi(QStringLiteral("baza1"))), fixture::expectedRemap(rows));
    }

    // A server without strict mode cuts an inserted description to a
    // narrower column and only warns: the run reports the warning and ends
    // with exit code 4. DROP TABLE IF EXISTS of a missing scratch table
    // leaves a note, which is not read.
    void aValueTheServerChangesIsReported()
    {
        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18)};
        fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);
        testing::runSql(QStringLiteral("ALTER TABLE baza.tarifi MODIFY opis varchar(6) NULL"));
        testing::GlobalSqlMode mode(QStringLiteral("NO_ENGINE_SUBSTITUTION"));
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
        QCOMPARE(run.exitCode, 4);
        QVERIFY2(run.standardError.contains(QStringLiteral(
                     "tariff-remap: baza: Warning 1265: Data truncated for column 'opis' at row 1 (in c)")),
                 qPrintable(run.standardError));
        QVERIFY2(run.standardError.contains(QStringLiteral(
                     "tariff-remap: completed, but the server changed stored values while converting them")),
                 qPrintable(run.standardError));
        QVERIFY(run.standardOutput.contains(QStringLiteral("warnings from the server while converting stored values")));
        QCOMPARE(fixture::scalar(QStringLiteral("baza"),
                                 QStringLiteral("SELECT opis FROM tarifi WHERE tarifa='0309900000'")),
                 QStringLiteral("тарифа"));
    }

    // The run without a window: what it records in its journal.
    void runReportsToItsObserver()
    {
        struct Recording : tariff::JournalSink {
            QStringList events;
            QMap<tariff::Change, int> changes;
            QMap<tariff::Walk, int> steps;
            void record(const tariff::JournalEntry& entry) override
            {
                namespace e = tariff::entry;
                std::visit(
                    maintenance::Handle{
                        [this](const e::DatabasesFound& f) { events << QStringLiteral("found %1").arg(f.databases); },
                        [this](const e::PassStarted& p) { events << QStringLiteral("start ") + p.database; },
                        [this](const e::WalkLength& w) { events << QStringLiteral("maximum %1").arg(w.rows); },
                        [this](const tariff::WalkStep& step) {
                            ++steps[step.walk];
                            ++changes[step.change];
                        },
                        [this](const e::PassFinished& p) {
                            events << p.database
                                    + (p.outcome == tariff::PassOutcome::Updated ? QStringLiteral(" updated")
                                                                                 : QStringLiteral(" already updated"));
                        },
                        [this](const e::Finished&) { events << QStringLiteral("finished"); },
                    },
                    entry);
            }
        };
        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18), row("0302924090", "риба", "8", "kg", 18),
                              row("9999999999", "друго", "1", "kg", 18)};
        fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);
        fixture::createTarifi(QStringLiteral("baza1"), fixture::WithY2022, {});
        const int pairs = static_cast<int>(fixture::remapPairs().size());

        Recording first;
        fixture::runMainPass(remap::program(), first);
        QCOMPARE(first.events,
                 (QStringList{"found 2", "start baza", QStringLiteral("maximum %1").arg(pairs), "baza updated",
                              "baza1 already updated", "finished"}));
        QCOMPARE(first.steps.value(tariff::Walk::Codes), pairs);
        QCOMPARE(first.steps.value(tariff::Walk::Supersede), pairs);
        QCOMPARE(first.steps.value(tariff::Walk::Rates), 0);
        QCOMPARE(fixture::sorted(fixture::tarifi(QStringLiteral("baza"))), fixture::expectedRemap(rows));
        const QString baza = QStringLiteral("baza");
        QCOMPARE(QString::number(first.changes.value(tariff::Change::Inserted)),
                 fixture::scalar(baza, QStringLiteral("SELECT COUNT(*) FROM tarifi WHERE id > 3")));
        QCOMPARE(QString::number(first.changes.value(tariff::Change::Superseded)),
                 fixture::scalar(baza, QStringLiteral("SELECT COUNT(DISTINCT tarifa) FROM tarifi WHERE y2022=2")));
        QCOMPARE(first.changes.value(tariff::Change::Inserted) + first.changes.value(tariff::Change::Marked)
                     + first.changes.value(tariff::Change::None) + first.changes.value(tariff::Change::Superseded),
                 2 * pairs);

        Recording again;
        fixture::runMainPass(remap::program(), again);
        QCOMPARE(again.events, (QStringList{"found 2", "baza already updated", "baza1 already updated", "finished"}));
        QVERIFY(again.steps.isEmpty());
    }

    void window()
    {
        fixture::createTarifi(QStringLiteral("baza"), fixture::WithY2022, {});
        fixture::Driver d(remap::program());
        tariff::Window& w = d.window();
        QCOMPARE(w.windowTitle(), QStringLiteral("ЦАРИНСКА ТАРИФА 2022"));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        const auto* label = w.findChild<QLabel*>(QStringLiteral("Label1"));
        QCOMPARE(label->text(), QStringLiteral("Label1"));
        // Label and bar lie within the window, apart, and the label's whole
        // text shows, whatever face stands in for the designed one.
        QCOMPARE(testing::layoutProblems(w).join(QLatin1Char('\n')), QString());
        const auto* bar = w.findChild<QProgressBar*>(QStringLiteral("bar"));
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 6979);
        QCOMPARE(bar->value(), 0);
        for (const char* name : {"Button1", "Button2", "Button3", "closeButton"})
            QVERIFY2(w.findChild<QPushButton*>(QString::fromLatin1(name))->isHidden(), name);
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("Button2"))->text(), QStringLiteral("ТАРИФА 2022"));

        // Activation starts the run; activating the window again once the
        // run has ended sends nothing.
        testing::StatementRecorder recorder;
        QVERIFY(!w.started());
        const fixture::Outcome o = d.run();
        QVERIFY(o.completed);
        QCOMPARE(w.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("Button2"))->isEnabled());
        recorder.clear();
        w.show();
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&w, &activate);
        QTest::qWait(700);
        QCOMPARE(recorder.statements(), QStringList());
        w.close();
    }

    void aCloseRequestDuringTheRunIsRefused()
    {
        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18)};
        fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);
        fixture::dropDatabase(QStringLiteral("baza1"));
        fixture::Driver d(remap::program());
        tariff::Window& w = d.window();
        auto* bar = w.findChild<QProgressBar*>(QStringLiteral("bar"));
        bool refused = false;
        bool asked = false;
        // The window repaints during the walk, so a close request (Alt+F4)
        // is delivered then; the statements would go on behind a vanished window.
        connect(bar, &QProgressBar::valueChanged, &w, [&](int value) {
            if (value >= 10 && !asked) {
                asked = true;
                refused = !w.close();
            }
        });
        const fixture::Outcome o = d.run();
        QVERIFY(asked);
        QVERIFY(refused);
        QVERIFY(o.completed);
        QCOMPARE(o.barValue, o.barMaximum);
        QVERIFY(!w.isVisible());
    }

    void unattended()
    {
        const QList<Row> rows{row("0306199000", "ракови", "5", "kg", 18), row("0302924090", "риба", "8", "kg", 18)};
        fixture::createTarifi(QStringLiteral("baza"), fixture::NoMarker, rows);
        fixture::createTarifi(QStringLiteral("baza1"), fixture::NoMarker, rows);

        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        QCOMPARE(fixture::sorted(fixture::tarifi(QStringLiteral("baza"))), fixture::expectedRemap(rows));
        QCOMPARE(fixture::sorted(fixture::tarifi(QStringLiteral("baza1"))), fixture::expectedRemap(rows));
        // The account of what was done, on standard output.
        QCOMPARE(accountLines(run.standardOutput),
                 (QStringList{"tariff-remap: baza: 3 codes inserted, 7 marked, 1 superseded",
                              "tariff-remap: baza1: 3 codes inserted, 7 marked, 1 superseded"}));
        QCOMPARE(backupLines(run.standardOutput).size(), 2);

        // Started again: nothing to do, and it says so.
        const testing::ProgramRun again =
            testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
        QVERIFY2(again.exitCode == 0, qPrintable(again.standardError));
        QCOMPARE(accountLines(again.standardOutput),
                 (QStringList{"tariff-remap: baza: already updated", "tariff-remap: baza1: already updated",
                              "tariff-remap: nothing to do: every database was already updated"}));
        QCOMPARE(backupLines(again.standardOutput), QStringList());
    }

    // The session opens with the window: a server that cannot be reached
    // ends the program before the window is shown.
    void unattendedWithoutServer()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("TARNEL_DB_PORT"), QStringLiteral("1"));
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")}, env);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains(QStringLiteral("tariff-remap: ")), qPrintable(run.standardError));
        QVERIFY2(run.standardError.contains(QStringLiteral("connect")), qPrintable(run.standardError));
    }
};

QTEST_MAIN(TariffRemap)
#include "test_remap.moc"
