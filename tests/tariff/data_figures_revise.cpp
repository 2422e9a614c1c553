// Figures of the built-in rows of tariff-revise's scratch tables, derived
// from the data files themselves:
//   revise/tarifa2022_1.txt  "old new rate"  (split pairs)
//   revise/tarifa2022_2.txt  "code rate"     (rate changes)

#include "builtindata.h"

#include <QtTest/QtTest>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

using Table = QList<QStringList>;

// The two data-file stems, which also serve as the keys table() uses to choose between splits and
// changes.
const QString kSplits = QStringLiteral("tarifa2022_1");
const QString kChanges = QStringLiteral("tarifa2022_2");

// Every row must have `fields` fields, the leading
// ones ten-digit codes and the last a rate in its shortest decimal form.
bool readTable(const QString& name, int fields, Table& rows, QString& error)
{
    // Compiled once for all calls; a code is exactly ten digits.
    static const QRegularExpression code(QStringLiteral("^\\d{10}$"));
    // A lone 0 or an integer with no leading zero, optionally followed by a fraction that ends in
    // a nonzero digit: "15" and "2.7" pass, while "05", "2.70" and "15." fail.
    static const QRegularExpression rate(QStringLiteral("^(0|[1-9]\\d*)(\\.\\d*[1-9])?$"));

    // dataFile returns rows already split into fields; the name is resolved under revise/.
    const Table read = fixture::dataFile(QStringLiteral("revise/") + name + QStringLiteral(".txt"));
    for (qsizetype at = 0; at < read.size(); ++at) {
        const QStringList& row = read.at(at);
        // The field count and the rate are checked first, and the loop then tests each leading
        // field as a code, stopping at the first one that fails.
        bool ok = row.size() == fields && rate.match(row.last()).hasMatch();
        for (int i = 0; ok && i < fields - 1; ++i)
            ok = code.match(row.at(i)).hasMatch();
        if (!ok) {
            // Row numbers in the message are 1-based. Rows accepted before the bad row stay in
            // rows, because the table is filled as it is read.
            error = QStringLiteral("%1.txt row %2: malformed row").arg(name).arg(at + 1);
            return false;
        }
        rows.append(row);
    }
    return true;
}

QStringList words(const char* text)
{
    // Empty parts are dropped, so runs of spaces never yield empty entries.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Counts rows per rate string rather than per numeric value; readTable forces the shortest form,
// so each rate has only one spelling.
QHash<QString, int> rateCounts(const Table& rows)
{
    QHash<QString, int> counts;
    for (const QStringList& row : rows)
        ++counts[row.last()];
    return counts;
}

} // namespace

class DataFiguresRevise : public QObject {
    Q_OBJECT

    Table splits;  // old, new, rate
    Table changes; // code, rate

    // Any name other than kSplits selects changes.
    const Table& table(const QString& name) const { return name == kSplits ? splits : changes; }

private slots:
    void initTestCase()
    {
        QString error;
        // A failure here stops the whole test case, so no later test runs on a half-read table.
        QVERIFY2(readTable(kSplits, 3, splits, error), qPrintable(error));
        QVERIFY2(readTable(kChanges, 2, changes, error), qPrintable(error));
    }

    void rowCount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("tarifa2022_1") << kSplits;
        QTest::newRow("tarifa2022_2") << kChanges;
    }
    void rowCount()
    {
        QFETCH(QString, name);
        // Both files hold 172 rows.
        QCOMPARE(table(name).size(), 172);
    }

    void endRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index"); // negative: from the end
        QTest::addColumn<QString>("row");
        QTest::newRow("splits first") << kSplits << 0 << "2002909100 2002909110 25";
        QTest::newRow("splits second") << kSplits << 1 << "2002909100 2002909190 50";
        QTest::newRow("splits penult") << kSplits << -2 << "9612101000 9612101010 2.7";
        QTest::newRow("splits last") << kSplits << -1 << "9612101000 9612101090 15";
        QTest::newRow("changes first") << kChanges << 0 << "2711210000 0";
        QTest::newRow("changes second") << kChanges << 1 << "2807000000 3";
        QTest::newRow("changes penult") << kChanges << -2 << "9401999000 2.7";
        QTest::newRow("changes last") << kChanges << -1 << "9607190000 7.7";
    }
    void endRows()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, row);
        const Table& rows = table(name);
        QVERIFY(rows.size() >= 2);
        // A negative index counts from the end: with 172 rows, -2 reads at(170). The size check
        // above keeps that index in range.
        QCOMPARE(rows.at(index < 0 ? rows.size() + index : index).join(QLatin1Char(' ')), row);
    }

    // The stored order is ascending in the first column; its extremes are
    // the first and last rows, and in the given column they are the bounds.
    void codeBounds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("lowest");
        QTest::addColumn<QString>("highest");
        QTest::newRow("old codes") << kSplits << 0 << "2002909100"
                                   << "9612101000";
        QTest::newRow("new codes") << kSplits << 1 << "2002909110"
                                   << "9612101090";
        QTest::newRow("rate-change codes") << kChanges << 0 << "2711210000"
                                           << "9607190000";
    }
    void codeBounds()
    {
        QFETCH(QString, name);
        QFETCH(int, column);
        QFETCH(QString, lowest);
        QFETCH(QString, highest);
        const Table& rows = table(name);
        QStringList keys, codes;
        for (const QStringList& row : rows) {
            keys.append(row.first());
            codes.append(row.at(column));
        }
        // The codes all have ten digits, so string order equals numeric order.
        QVERIFY(std::is_sorted(keys.cbegin(), keys.cend()));
        // For column 0 this follows from the sort check; for the new-code column it is an
        // independent check.
        const auto [lo, hi] = std::minmax_element(codes.cbegin(), codes.cend());
        QCOMPARE(*lo, lowest);
        QCOMPARE(*hi, highest);
    }

    void rateBounds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("highest");
        QTest::newRow("tarifa2022_1") << kSplits << 50.0;
        QTest::newRow("tarifa2022_2") << kChanges << 8.0;
    }
    void rateBounds()
    {
        QFETCH(QString, name);
        QFETCH(double, highest);
        QList<double> rates;
        for (const QStringList& row : table(name))
            rates.append(row.last().toDouble());
        QVERIFY(!rates.isEmpty());
        // The lowest rate is 0 in both files.
        QCOMPARE(*std::min_element(rates.cbegin(), rates.cend()), 0.0);
        QCOMPARE(*std::max_element(rates.cbegin(), rates.cend()), highest);
    }

    // The five leading rates with their counts, each strictly more frequent
    // than any rate outside them.
    void leadingRates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("rates");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("tarifa2022_1") << kSplits << words("15 2.7 10 0 5") << QList<int>{34, 21, 16, 12, 11};
        QTest::newRow("tarifa2022_2") << kChanges << words("8 2.7 1.7 3.7 0") << QList<int>{45, 28, 17, 16, 12};
    }
    void leadingRates()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, rates);
        QFETCH(QList<int>, counts);
        QHash<QString, int> found = rateCounts(table(name));
        for (qsizetype i = 0; i < rates.size(); ++i)
            QCOMPARE(found.take(rates.at(i)), counts.at(i));
        // For splits, fewest is 11, so every other rate must occur at most 10 times.
        const int fewest = *std::min_element(counts.cbegin(), counts.cend());
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            QVERIFY2(it.value() < fewest, qPrintable(it.key()));
    }

    void splitPairs()
    {
        QHash<QString, QStringList> byOld;
        QSet<QString> newCodes;
        for (const QStringList& row : std::as_const(splits)) {
            byOld[row.at(0)].append(row.at(1));
            newCodes.insert(row.at(1));
            // Each new code shares its first eight digits with its old code.
            QCOMPARE(row.at(1).left(8), row.at(0).left(8));
        }
        // 86 distinct old codes and 172 distinct new codes over 172 rows mean no new code repeats;
        // the loop below confirms that each old code has exactly two rows.
        QCOMPARE(byOld.size(), 86);
        QCOMPARE(newCodes.size(), 172);
        for (auto it = byOld.cbegin(); it != byOld.cend(); ++it)
            QVERIFY2(it.value().size() == 2, qPrintable(it.key()));

        QHash<QString, int> oldEndings;
        for (auto it = byOld.cbegin(); it != byOld.cend(); ++it)
            ++oldEndings[it.key().right(2)];
        // 81 + 4 + 1 = 86, so no old code has any other ending.
        QCOMPARE(oldEndings.value(QStringLiteral("00")), 81);
        QCOMPARE(oldEndings.value(QStringLiteral("90")), 4);
        QCOMPARE(oldEndings.value(QStringLiteral("10")), 1);

        const auto usual = std::count_if(newCodes.cbegin(), newCodes.cend(), [](const QString& c) {
            return c.endsWith(QLatin1String("10")) || c.endsWith(QLatin1String("90"));
        });
        // More than 86 of the 172 new codes end in 10 or 90.
        QVERIFY(usual > newCodes.size() / 2);
    }

    // A resumed pass tells the rows the cut walk inserted from those it
    // marked only where the data lets it need to: each new code comes from
    // one row (no merges), and no row inserts the old code of a row walked
    // before it (no reverse chains).
    void walkOrderChains()
    {
        Table walk = splits;
        // The stable sort keeps rows that share an old code in file order, the same order that
        // inOldCodeOrder gives the fixture.
        std::stable_sort(walk.begin(), walk.end(),
                         [](const QStringList& a, const QStringList& b) { return a[0] < b[0]; });
        QSet<QString> walkedOldCodes, newCodes;
        int chains = 0, merges = 0;
        for (const QStringList& row : std::as_const(walk)) {
            // A row whose new code equals its own old code is not a chain. The comparisons add as
            // 0 or 1.
            chains += row[0] != row[1] && walkedOldCodes.contains(row[1]);
            merges += newCodes.contains(row[1]);
            // The sets are updated after the checks, so a row is never compared with itself.
            walkedOldCodes.insert(row[0]);
            newCodes.insert(row[1]);
        }
        QCOMPARE(chains, 0);
        QCOMPARE(merges, 0);
    }

    // Two old codes stay as one of their own new codes, each beside a
    // second new code of its own.
    void keptOldCodes()
    {
        QStringList kept;
        for (const QStringList& row : std::as_const(splits)) {
            if (row.at(0) == row.at(1))
                kept.append(row.at(0));
        }
        // Exactly two rows keep their old code, listed in file order.
        QCOMPARE(kept, words("7326909890 8415200090"));

        QStringList pairs;
        for (const QStringList& row : std::as_const(splits)) {
            if (kept.contains(row.at(0)))
                pairs.append(row.join(QLatin1Char(' ')));
        }
        QCOMPARE(pairs,
                 (QStringList{QStringLiteral("7326909890 7326909890 2.7"), QStringLiteral("7326909890 7326909899 10"),
                              QStringLiteral("8415200090 8415200090 2.7"), QStringLiteral("8415200090 8415200099 5")}));
    }

    void rateChangeCodes()
    {
        QSet<QString> splitCodes;
        for (const QStringList& row : std::as_const(splits))
            splitCodes << row.at(0) << row.at(1);

        int eights = 0, textileEights = 0;
        bool example = false;
        for (qsizetype i = 0; i < changes.size(); ++i) {
            const QStringList& row = changes.at(i);
            if (i > 0)
                QVERIFY2(changes.at(i - 1).first() < row.first(), qPrintable(row.first()));
            // No rate-change code appears as either an old or a new code in the splits.
            QVERIFY2(!splitCodes.contains(row.first()), qPrintable(row.first()));
            if (row.last() == QLatin1String("8")) {
                ++eights;
                // The chapter is the first two digits; chapters 50 to 63 inclusive count as
                // textile.
                const int chapter = row.first().left(2).toInt();
                textileEights += chapter >= 50 && chapter <= 63;
            }
            example |= row.join(QLatin1Char(' ')) == QLatin1String("5208221900 8");
        }
        QVERIFY(example);
        // Textile chapters hold more than half of the rate-8 rows, which number 45 according to
        // leadingRates.
        QVERIFY(2 * textileEights > eights);
    }

    // A completed pass over a tarifi holding each old code once: walk the
    // pairs in stored order, marking a present new code and inserting a
    // missing one from its old code's row.
    void completedPassInserts()
    {
        // The tarifi starts with each old code once.
        QSet<QString> present;
        for (const QStringList& row : std::as_const(splits))
            present.insert(row.at(0));
        int inserted = 0;
        QStringList marked;
        for (const QStringList& row : std::as_const(splits)) {
            // The new code is tested first, so a kept row, whose old and new codes are equal, is
            // marked rather than inserted.
            if (present.contains(row.at(1))) {
                marked.append(row.at(1));
            } else if (present.contains(row.at(0))) {
                present.insert(row.at(1));
                ++inserted;
            }
        }
        // 172 rows less 2 marked gives 170; the else branch always fires, because every old code
        // is present.
        QCOMPARE(inserted, 170);
        QCOMPARE(marked, words("7326909890 8415200090"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(DataFiguresRevise)
#include "data_figures_revise.moc"
