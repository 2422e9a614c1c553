#pragma once

#include "tariff/program.h"

#include <QHash>
#include <QString>

#include <functional>

namespace tariff {

struct DataRows;

// A code of tarifi whose rows carry the marker column's 1: the code walk
// of a cut pass marked its rows or inserted it.
struct WalkedCode {
    int rows = 0;
    // Its one row reads as the walk writes an inserted row (the program's
    // fixed description); see Program::description.
    bool looksInserted = false;
};

// How many correspondence rows, from the start of the walk, a cut pass
// completed as far as its effects tell, so that the resumed walk starts
// after them and ends where an uninterrupted walk ends.
//
// The marker column is new in the pass, so its 1s are exactly the codes the
// walk acted on. For each such code the walk's first row acting on it is
// worked out: the code's first correspondence row when the code was in
// tarifi before the pass; for a code the walk inserted, the first of its
// rows whose old code was there at that point of the walk (before the
// pass, or inserted by an earlier row). The answer is the last of these
// rows + 1. Every row before it was walked. A row after it that the cut
// pass walked either acted (walked again, it sets the same marks) or found
// neither of its codes, and still finds neither, since any code that
// appeared later in the walk has its first acting row after this one.
// Starting anywhere earlier is not safe: a row that found nothing may now
// find an old code that a later row inserted.
//
// `walked` holds every marked code; `inTarifi(code)` is asked only for
// codes without the mark, which, present, were there before the pass.
int completedPairs(const Program& program, const DataRows& pairs, const QHash<QString, WalkedCode>& walked,
                   const std::function<bool(const QString& code)>& inTarifi);

} // namespace tariff
