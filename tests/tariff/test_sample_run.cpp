// tariff-remap and then tariff-revise, run as programs on the whole sample
// (both company databases, thousands of tariff codes, some of them twice),
// against a model of the run written here from how the update is meant to
// work, not from the programs' code. The final tarifi of baza and baza1 must
// match the model row for row.

#include "tarififixture.h"

#include "support/testserver.h"

#include <QtTest/QtTest>

#include <algorithm>

namespace {

const QString kBaza = QStringLiteral("baza");
const QString kBaza1 = QStringLiteral("baza1");
const QString kNull = QStringLiteral("NULL");

// A remap run on the whole sample walks 1,204 pairs per database against
// unindexed tables.
constexpr int kProgramTimeoutMs = 600000;

// One row of tarifi as far as the tariff update concerns it. A marker of
// -1 is a column the table does not have (yet).
struct Row {
    qint64 id = 0; // 0: a row the update inserted
    QString tarifa, tar1, tar2, tar3, tar4, opis, stapka, em, ddv;
    int y2022 = -1;
    int y2022_1 = -1;

    QString shown(bool withId) const
    {
        QStringList cols;
        if (withId)
            cols << QString::number(id);
        cols << tarifa << tar1 << tar2 << tar3 << tar4 << opis << stapka << em << ddv;
        if (y2022 >= 0)
            cols << QString::number(y2022);
        if (y2022_1 >= 0)
            cols << QString::number(y2022_1);
        return cols.join(QLatin1Char('|'));
    }
};

using Table = QList<Row>;

QString text(const db::Value& v)
{
    return v.isNull() ? kNull : v.toText();
}

Table readTarifi(const QString& database)
{
    const QStringList have = fixture::columns(database, QStringLiteral("tarifi"));
    QStringList cols{QStringLiteral("id"),   QStringLiteral("tarifa"), QStringLiteral("tar1"), QStringLiteral("tar2"),
                     QStringLiteral("tar3"), QStringLiteral("tar4"),   QStringLiteral("opis"), QStringLiteral("stapka"),
                     QStringLiteral("em"),   QStringLiteral("ddv")};
    const bool y = have.contains(QStringLiteral("y2022"));
    const bool y1 = have.contains(QStringLiteral("y2022_1"));
    cols << (y ? QStringLiteral("y2022") : QStringLiteral("-1"))
         << (y1 ? QStringLiteral("y2022_1") : QStringLiteral("-1"));
    auto c = testing::connect(database);
    Table out;
    for (const auto& v :
         c->query(QStringLiteral("SELECT %1 FROM tarifi ORDER BY id").arg(cols.join(QLatin1Char(',')))).rows) {
        Row r;
        r.id = v[0].asWhole();
        r.tarifa = text(v[1]);
        r.tar1 = text(v[2]);
        r.tar2 = text(v[3]);
        r.tar3 = text(v[4]);
        r.tar4 = text(v[5]);
        r.opis = text(v[6]);
        r.stapka = text(v[7]);
        r.em = text(v[8]);
        r.ddv = text(v[9]);
        r.y2022 = static_cast<int>(v[10].asWhole());
        r.y2022_1 = static_cast<int>(v[11].asWhole());
        out << r;
    }
    return out;
}

// ---- The model -------------------------------------------------------------

// The correspondence rows as the walk sees them: ascending old code; rows
// with equal old codes keep their stored order.
QList<fixture::Pair> walkOrder(QList<fixture::Pair> pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const fixture::Pair& a, const fixture::Pair& b) { return a.oldCode < b.oldCode; });
    return pairs;
}

// Marks every row of the code; false when there is none.
bool markAll(Table& t, const QString& code, int Row::*marker)
{
    bool found = false;
    for (Row& r : t)
        if (r.tarifa == code) {
            r.*marker = 1;
            found = true;
        }
    return found;
}

// The first row of the code as a lookup returns it (the table's order).
std::optional<Row> lookup(const Table& t, const QString& code)
{
    for (const Row& r : t)
        if (r.tarifa == code)
            return r;
    return std::nullopt;
}

Row newCodeRow(const QString& code, const Row& old)
{
    Row n = old;
    n.id = 0;
    n.tarifa = code;
    n.tar1 = code.mid(0, 4);
    n.tar2 = code.mid(4, 2);
    n.tar3 = code.mid(6, 2);
    n.tar4 = code.mid(8, 2);
    n.y2022 = 1;
    return n;
}

void supersede(Table& t, const QList<fixture::Pair>& pairs, int value)
{
    for (const fixture::Pair& p : pairs)
        for (Row& r : t)
            if (r.tarifa == p.oldCode && r.y2022 == 0)
                r.y2022 = value;
}

// tariff-remap on one database whose tarifi lacks y2022.
void remapModel(Table& t)
{
    for (Row& r : t)
        r.y2022 = 0;
    const QList<fixture::Pair> pairs = walkOrder(fixture::remapPairs());
    for (const fixture::Pair& p : pairs) {
        if (markAll(t, p.newCode, &Row::y2022))
            continue;
        if (const std::optional<Row> old = lookup(t, p.oldCode)) {
            Row n = newCodeRow(p.newCode, *old);
            n.opis = QStringLiteral("тарифа 2022");
            t << n;
        }
    }
    supersede(t, pairs, 2);
}

// tariff-revise on one database whose tarifi has y2022 but not y2022_1.
void reviseModel(Table& t)
{
    for (Row& r : t)
        r.y2022_1 = 0;
    const QList<fixture::Pair> pairs = walkOrder(fixture::splitRows());
    for (const fixture::Pair& p : pairs) {
        if (markAll(t, p.newCode, &Row::y2022_1))
            continue;
        if (const std::optional<Row> old = lookup(t, p.oldCode)) {
            Row n = newCodeRow(p.newCode, *old);
            n.stapka = p.rate; // as the built-in row writes it
            n.y2022_1 = 1;
            t << n;
        }
    }
    auto changes = fixture::rateChanges();
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [code, rate] : changes)
        for (Row& r : t)
            if (r.tarifa == code)
                r.stapka = rate;
    supersede(t, pairs, 3);
}

// ---- Comparison ------------------------------------------------------------

// The rows that were there before compared by id; the inserted ones by
// code, since the order among correspondence rows with equal old codes is
// the server's. Empty when all match, otherwise what differs first.
QString difference(const Table& actual, const Table& expected, qint64 lastOriginalId)
{
    QStringList aOld, aNew, eOld, eNew;
    for (const Row& r : actual)
        (r.id <= lastOriginalId ? aOld : aNew) << r.shown(r.id <= lastOriginalId);
    for (const Row& r : expected)
        (r.id != 0 ? eOld : eNew) << r.shown(r.id != 0);
    aNew.sort();
    eNew.sort();
    const auto firstDiff = [](const QString& what, const QStringList& a, const QStringList& e) -> QString {
        for (qsizetype i = 0; i < std::min(a.size(), e.size()); ++i)
            if (a[i] != e[i])
                return QStringLiteral("%1 row %2:\n  actual   %3\n  expected %4").arg(what).arg(i).arg(a[i], e[i]);
        if (a.size() != e.size())
            return QStringLiteral("%1: %2 rows, expected %3").arg(what).arg(a.size()).arg(e.size());
        return {};
    };
    const QString d = firstDiff(QStringLiteral("existing"), aOld, eOld);
    return d.isEmpty() ? firstDiff(QStringLiteral("inserted"), aNew, eNew) : d;
}

qint64 lastId(const Table& t)
{
    qint64 id = 0;
    for (const Row& r : t)
        id = std::max(id, r.id);
    return id;
}

QString columnType(const QString& database, const QString& column)
{
    auto c = testing::connect(QString());
    return testing::scalar(*c,
                           QStringLiteral("SELECT CONCAT(column_type,' ',is_nullable) FROM information_schema.columns "
                                          "WHERE table_schema='%1' AND table_name='tarifi' AND column_name='%2'")
                               .arg(database, column));
}

} // namespace

class TariffSampleRun : public QObject {
    Q_OBJECT

    const QStringList databases_{kBaza, kBaza1};
    QMap<QString, Table> model_;
    QMap<QString, qint64> lastOriginalId_;
    QMap<QString, QStringList> tables_;
    bool remapped_ = false;
    bool revised_ = false;

    void compareWithModel()
    {
        for (const QString& database : databases_) {
            const QString d = difference(readTarifi(database), model_[database], lastOriginalId_[database]);
            QVERIFY2(d.isEmpty(), qPrintable(database + QStringLiteral(": ") + d));
            // The scratch tables are gone again.
            QCOMPARE(fixture::tables(database), tables_[database]);
        }
    }

private slots:
    void initTestCase()
    {
        testing::useSandboxServer();
        testing::loadSample();
        for (const QString& database : databases_) {
            model_[database] = readTarifi(database);
            lastOriginalId_[database] = lastId(model_[database]);
            tables_[database] = fixture::tables(database);
            QVERIFY2(model_[database].size() > 3000, qPrintable(database));
        }
        // The sample holds codes twice, and most of the old codes.
        auto c = testing::connect(kBaza);
        QVERIFY(testing::scalar(*c, QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT tarifa) FROM tarifi")).toInt()
                > 0);
    }

    void remap()
    {
        for (const QString& database : databases_)
            remapModel(model_[database]);
        const testing::ProgramRun run = testing::runProgram(QStringLiteral("tariff-remap"),
                                                            {QStringLiteral("--unattended")}, {}, kProgramTimeoutMs);
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        QVERIFY2(!run.standardError.contains(QStringLiteral("tariff-remap:")), qPrintable(run.standardError));
        compareWithModel();
        if (QTest::currentTestFailed())
            return;
        for (const QString& database : databases_)
            QCOMPARE(columnType(database, QStringLiteral("y2022")), QStringLiteral("int(1) NO"));
        remapped_ = true;
    }

    void revise()
    {
        if (!remapped_)
            QSKIP("tariff-remap did not leave what the model expects");
        for (const QString& database : databases_)
            reviseModel(model_[database]);
        const testing::ProgramRun run = testing::runProgram(QStringLiteral("tariff-revise"),
                                                            {QStringLiteral("--unattended")}, {}, kProgramTimeoutMs);
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        QVERIFY2(!run.standardError.contains(QStringLiteral("tariff-revise:")), qPrintable(run.standardError));
        compareWithModel();
        if (QTest::currentTestFailed())
            return;
        for (const QString& database : databases_)
            QCOMPARE(columnType(database, QStringLiteral("y2022_1")), QStringLiteral("int(1) NO"));
        revised_ = true;
    }

    // Both databases carry both marker columns: further starts change nothing.
    void startingAgainChangesNothing()
    {
        if (!revised_)
            QSKIP("the runs before did not leave what the model expects");
        for (const QString& program : {QStringLiteral("tariff-remap"), QStringLiteral("tariff-revise")}) {
            const testing::ProgramRun run = testing::runProgram(program, {QStringLiteral("--unattended")});
            QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        }
        compareWithModel();
    }
};

QTEST_MAIN(TariffSampleRun)
#include "test_sample_run.moc"
