/*
 * Works out how far a cut pass got through the correspondence rows, from the codes it left marked
 * in tarifi. It seeds a set of codes present before the pass. It then works out, round by round,
 * the first row that could have acted on each marked new code. A marked code left unexplained
 * joins the before-pass set, and the round repeats. The largest first acting row plus one is
 * returned.
 */
#include "tariff/resume.h"

#include "tariff/tarifi.h"

#include <QSet>

#include <algorithm>

namespace tariff {

int completedPairs(const Program& program, const DataRows& pairs, const QHash<QString, WalkedCode>& walked,
                   const std::function<bool(const QString& code)>& inTarifi)
{
    // Caches inTarifi per code, so each unmarked code costs at most one lookup across all rounds
    // below.
    QHash<QString, bool> unmarkedInTarifi;
    const auto unmarkedPresent = [&](const QString& code) {
        auto it = unmarkedInTarifi.find(code);
        if (it == unmarkedInTarifi.end())
            it = unmarkedInTarifi.insert(code, inTarifi(code));
        return *it;
    };

    // Marked codes that were in tarifi before the pass: every one that does
    // not read as an inserted row, and any that the walk cannot have
    // inserted (a row typed by hand that looks like an inserted one).
    QSet<QString> beforePass;
    for (auto it = walked.cbegin(); it != walked.cend(); ++it)
        if (!it->looksInserted)
            beforePass.insert(it.key());

    // Each round that does not end adds at least one of walked's keys to beforePass, so there are
    // at most walked.size()+1 rounds.
    QHash<QString, int> firstActing;
    for (;;) {
        firstActing.clear();
        const auto presentAt = [&](const QString& code, int row) {
            if (!walked.contains(code))
                return unmarkedPresent(code);
            const auto acted = firstActing.constFind(code);
            // A marked old code counts as present at a row only if it was there before the pass or
            // its first acting row comes strictly earlier. For example, a code first acted on at
            // row 5 is present for row 7 but not for row 5.
            return beforePass.contains(code) || (acted != firstActing.cend() && *acted < row);
        };
        for (int row = 0; row < pairs.size(); ++row) {
            const QString newCode = pairs.field(row, program.newCodeColumn).toText();
            if (!walked.contains(newCode) || firstActing.contains(newCode))
                continue;
            if (beforePass.contains(newCode) || presentAt(pairs.field(row, program.oldCodeColumn).toText(), row))
                firstActing.insert(newCode, row);
        }
        bool explained = true;
        for (auto it = walked.cbegin(); it != walked.cend(); ++it)
            if (!firstActing.contains(it.key()) && !beforePass.contains(it.key())) {
                // A marked code that no row could have acted on is taken as present before the
                // pass. That can make more rows acting, so the round is repeated.
                beforePass.insert(it.key());
                explained = false;
            }
        if (explained)
            break;
    }

    int completed = 0;
    // An empty walked gives 0. First acting rows 3 and 9 give 10.
    for (const int row : std::as_const(firstActing))
        completed = std::max(completed, row + 1);
    return completed;
}

} // namespace tariff
