// Figures of the built-in code pairs of tariff-remap, derived from the data
// file itself (remap/tarifa2022.txt, one "old new" pair per line, in the
// order the program sends them), together with the outcome of the code walk
// and the supersede marking on a tarifi that holds chosen codes.

#include "builtindata.h"

#include <QtTest/QtTest>

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

using Pair = std::pair<QString, QString>; // old code, new code

// Pairs are appended in stored order. Reading stops at the first row that is not exactly two
// codes, reporting its 1-based row number; pairs read before it stay in the list.
bool readPairs(QList<Pair>& pairs, QString& error)
{
    // Anchored at both ends, so nine digits, eleven digits or trailing letters all fail.
    static const QRegularExpression code(QStringLiteral("^\\d{10}$"));

    const QList<QStringList> rows = fixture::dataFile(QStringLiteral("remap/tarifa2022.txt"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList& row = rows.at(i);
        if (row.size() != 2 || !code.match(row.at(0)).hasMatch() || !code.match(row.at(1)).hasMatch()) {
            error = QStringLiteral("tarifa2022.txt row %1: malformed pair").arg(i + 1);
            return false;
        }
        pairs.append({row.at(0), row.at(1)});
    }
    return true;
}

// The run on a tarifi that holds each code of `present` once: the code walk
// in ascending old-code order (stable for equal old codes), then the
// supersede marking.  `marker` is y2022 per code of tarifi, `source` the old
// code whose row an inserted code was copied from.
struct Run {
    // 0 marks a code present before the run and not touched since, 1 a code the walk set, and 2 a
    // present code the marking superseded. A code that is in none of these states is absent from
    // the hash.
    QHash<QString, int> marker;
    QHash<QString, QString> source;
};

// pairs is taken by value, so sorting here leaves the caller's stored order intact.
Run run(QList<Pair> pairs, const QSet<QString>& present)
{
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
    Run r;
    for (const QString& code : present)
        r.marker.insert(code, 0);
    for (const auto& [oldCode, newCode] : pairs) {
        // A new code is inserted only while it is missing and its old code is in tarifi by then,
        // which includes codes this walk inserted earlier. Later pairs find the code present, so
        // the first such pair in walk order gives its source.
        if (!r.marker.contains(newCode) && r.marker.contains(oldCode))
            r.source.insert(newCode, oldCode);
        // Any pair that touches tarifi sets its new code to 1, even when that code was present
        // before, so an identical pair turns its code from 0 to 1.
        if (r.marker.contains(newCode) || r.marker.contains(oldCode))
            r.marker.insert(newCode, 1);
    }
    // Marking runs after the whole walk: only a code still at 0, present before and never the new
    // code of a touching pair, becomes 2.
    for (const auto& [oldCode, newCode] : pairs)
        if (r.marker.value(oldCode, -1) == 0)
            r.marker.insert(oldCode, 2);
    return r;
}

// Pairs of the walk whose new code is the old code of a pair walked
// earlier: that earlier pair found its old code missing (unless it was in
// tarifi before), and a resumed walk must not let it find the code now.
int reverseChains(QList<Pair> pairs)
{
    // With sorted pairs (1, 5) then (3, 1), the second pair's new code 1 was already walked as an
    // old code, so it counts one chain. Identical pairs never count.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
    QSet<QString> walkedOldCodes;
    int chains = 0;
    for (const auto& [oldCode, newCode] : pairs) {
        chains += oldCode != newCode && walkedOldCodes.contains(newCode);
        walkedOldCodes.insert(oldCode);
    }
    return chains;
}

template <typename Pred> int countIf(const QMap<QString, QStringList>& map, Pred pred)
{
    int n = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        n += pred(it.key(), it.value()) ? 1 : 0;
    return n;
}

QString row(const Pair& p)
{
    return p.first + QLatin1Char(' ') + p.second;
}

} // namespace

class DataFiguresRemap : public QObject {
    Q_OBJECT

    QList<Pair> pairs;               // stored order
    // Both maps keep codes in the stored order of the pairs, duplicates included. QMap sorts the
    // keys, so firstKey and lastKey give the lowest and highest code.
    QMap<QString, QStringList> news; // old code -> its new codes
    QMap<QString, QStringList> olds; // new code -> its old codes

private slots:
    void initTestCase()
    {
        QString error;
        // On failure QVERIFY2 returns from initTestCase, so the maps are built only from a fully
        // read file.
        QVERIFY2(readPairs(pairs, error), qPrintable(error));
        for (const auto& [oldCode, newCode] : std::as_const(pairs)) {
            news[oldCode].append(newCode);
            olds[newCode].append(oldCode);
        }
    }

    void counts_data()
    {
        QTest::addColumn<int>("actual");
        QTest::addColumn<int>("expected");

        // True when an old code has itself among its new codes.
        const auto identical = [](const QString& c, const QStringList& l) { return l.contains(c); };
        const auto several = [](const QString&, const QStringList& l) { return l.size() > 1; };
        const auto mostOf = [](const QMap<QString, QStringList>& map) {
            qsizetype most = 0;
            for (const QStringList& l : map)
                most = std::max(most, l.size());
            return int(most);
        };

        QSet<QString> chapters;
        for (const QString& code : news.keys())
            chapters.insert(code.left(2));
        // The first two digits of a code are what these figures call its chapter.
        int identicalPairs = 0, chapterMoves = 0, descents = 0, mergePairs = 0;
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            identicalPairs += pairs[i].first == pairs[i].second;
            chapterMoves += pairs[i].first.left(2) != pairs[i].second.left(2);
            // 1 descent means the stored order rises by old code everywhere except at one place.
            descents += i > 0 && pairs[i - 1].first > pairs[i].first;
            // This counts pairs, not codes: a new code with three old codes adds three.
            mergePairs += olds.value(pairs[i].second).size() > 1;
        }
        // Equal sizes of the pair list and this set show the file repeats no pair.
        const QSet<Pair> distinct(pairs.cbegin(), pairs.cend());

        QTest::newRow("pairs") << int(pairs.size()) << 1204;
        QTest::newRow("distinct pairs") << int(distinct.size()) << 1204;
        QTest::newRow("old codes") << int(news.size()) << 607;
        QTest::newRow("new codes") << int(olds.size()) << 864;
        QTest::newRow("chapters of old codes") << int(chapters.size()) << 49;
        QTest::newRow("identical pairs") << identicalPairs << 184;
        QTest::newRow("renamed old codes")
            << countIf(news, [](const QString& c, const QStringList& l) { return l.size() == 1 && l.first() != c; })
            << 273;
        QTest::newRow("old codes kept alone")
            << countIf(news, [](const QString& c, const QStringList& l) { return l == QStringList{c}; }) << 27;
        QTest::newRow("split old codes") << countIf(news, several) << 307;
        QTest::newRow("split old codes keeping their code")
            << countIf(news, [&](const QString& c, const QStringList& l) { return several(c, l) && identical(c, l); })
            << 157;
        QTest::newRow("most new codes of one old code") << mostOf(news) << 12;
        QTest::newRow("merged new codes") << countIf(olds, several) << 160;
        QTest::newRow("pairs of merged new codes") << mergePairs << 500;
        QTest::newRow("most old codes of one new code") << mostOf(olds) << 12;
        QTest::newRow("pairs changing chapter") << chapterMoves << 76;
        QTest::newRow("old codes that are no new code")
            << countIf(news, [&](const QString& c, const QStringList&) { return !olds.contains(c); }) << 422;
        QTest::newRow("new codes that are no old code")
            << countIf(olds, [&](const QString& c, const QStringList&) { return !news.contains(c); }) << 679;
        QTest::newRow("stored order descents") << descents << 1;
        QTest::newRow("reverse chains in the walk") << reverseChains(pairs) << 39;
        QTest::newRow("pairs of 8462291000") << int(news.value("8462291000").size()) << 7;
        QTest::newRow("new codes of 8802110000") << int(news.value("8802110000").size()) << 12;
        QTest::newRow("identical pairs of 8802110000")
            << int(news.value("8802110000").count(QStringLiteral("8802110000"))) << 1;

        // Each old code once in tarifi, nothing else.
        const QSet<QString> oldCodes(news.keyBegin(), news.keyEnd());
        // The tarifi here holds each old code once and nothing else.
        const Run full = run(pairs, oldCodes);
        QTest::newRow("walk: rows inserted") << int(full.source.size()) << 679;
        // An old code ends at 1 when it is also the new code of some touching pair, because the
        // marking only supersedes codes still at 0.
        QTest::newRow("walk: old codes left at 1") << int(std::count_if(
            oldCodes.cbegin(), oldCodes.cend(), [&](const QString& c) { return full.marker.value(c) == 1; }))
                                                   << 185;
        QTest::newRow("walk: rows at 2") << int(full.marker.values().count(2)) << 422;
        QTest::newRow("walk: rows at 1") << int(full.marker.values().count(1)) << 864;
        // Each inserted code was absent before, so the row count is the old codes plus the
        // insertions.
        QTest::newRow("walk: rows") << int(full.marker.size()) << 607 + 679;

        // Only the start of the chain in tarifi.
        const Run chain = run(pairs, {QStringLiteral("8462211000")});
        // With one code present, the walk reaches further codes only through pairs whose old code
        // it has already inserted, taken in ascending order.
        QTest::newRow("chain: rows inserted") << int(chain.source.size()) << 8;
        // These rows take the inserted code as their source, so they show the walk following its
        // own insertion.
        QTest::newRow("chain: rows copied from the inserted code")
            << int(chain.source.values().count(QStringLiteral("8462291000"))) << 7;
    }
    void counts()
    {
        QFETCH(int, actual);
        QFETCH(int, expected);
        QCOMPARE(actual, expected);
    }

    void codes_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");

        // An old code qualifies when it is also some pair's new code but has no identical pair of
        // its own.
        QStringList chainCodes; // old codes that are a new code of another pair only
        for (const QString& code : news.keys())
            if (olds.contains(code) && !news.value(code).contains(code))
                chainCodes.append(code);
        // Scans for the first pair whose old code is lower than the one before it. The scan stops
        // at pairs.size() when there is none, and it assumes at least one pair.
        qsizetype descent = 1;
        while (descent < pairs.size() && pairs[descent - 1].first <= pairs[descent].first)
            ++descent;
        // The identical code is removed and the rest sorted, so the row compares the count and the
        // range, in the form "11 lowest..highest".
        QStringList aircraft = news.value("8802110000");
        aircraft.removeAll(QStringLiteral("8802110000"));
        std::sort(aircraft.begin(), aircraft.end());
        QStringList meals = olds.value("0309900000");
        std::sort(meals.begin(), meals.end());
        // The same two runs as in counts_data, rebuilt here because data functions share no
        // locals.
        const Run full = run(pairs, QSet<QString>(news.keyBegin(), news.keyEnd()));
        const Run chain = run(pairs, {QStringLiteral("8462211000")});

        QTest::newRow("lowest old code") << news.firstKey() << "0208909800";
        QTest::newRow("highest old code") << news.lastKey() << "9706000000";
        QTest::newRow("lowest new code") << olds.firstKey() << "0208909800";
        QTest::newRow("highest new code") << olds.lastKey() << "9706900000";
        // value() gives an empty pair past the end, so a short file makes these rows fail their
        // comparison instead of reading out of range.
        QTest::newRow("row 1") << row(pairs.value(0)) << "0208909800 0208909800";
        QTest::newRow("row 2") << row(pairs.value(1)) << "0208909800 0410101000";
        QTest::newRow("row 3") << row(pairs.value(2)) << "0210993900 0210993900";
        QTest::newRow("row 4") << row(pairs.value(3)) << "0210993900 0410109900";
        QTest::newRow("last row but one") << row(pairs.value(pairs.size() - 2)) << "9706000000 9706100000";
        QTest::newRow("last row") << row(pairs.value(pairs.size() - 1)) << "9706000000 9706900000";
        QTest::newRow("row before the descent") << row(pairs.value(descent - 1)) << "2932990090 2932960000";
        QTest::newRow("row after the descent") << row(pairs.value(descent)) << "2932990000 2932990000";
        QTest::newRow("old codes that are new codes without identical pair") << chainCodes.join(' ') << "8462291000";
        QTest::newRow("new codes of 8462211000") << news.value("8462211000").join(' ') << "8462291000";
        QTest::newRow("8802110000: other new codes") << QStringLiteral("%1 %2..%3")
                                                            .arg(aircraft.size())
                                                            .arg(aircraft.value(0), aircraft.value(aircraft.size() - 1))
                                                     << "11 8806101010..8806991010";
        QTest::newRow("old codes of 0309900000")
            << meals.join(' ') << "0306199000 0306399000 0306999000 0307910000 0307920000 0307990000 0308909000";
        QTest::newRow("walk: 0309900000 copied from") << full.source.value("0309900000") << "0306199000";
        QTest::newRow("chain: 8462291000 copied from") << chain.source.value("8462291000") << "8462211000";
    }
    void codes()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }
};

// No application object is created, since these tests use no widgets or event loop.
QTEST_APPLESS_MAIN(DataFiguresRemap)

#include "data_figures_remap.moc"
