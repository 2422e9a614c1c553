#pragma once

#include "tariff/journal.h"

#include <QStringList>

namespace tariff {

// The short account of a completed run that an unattended start prints:
// per database, the codes inserted, marked and superseded (and the rates
// changed, for a program with rate changes), or that it was already
// updated, each after the line of its backup (or why there is none), and the
// number of the server's warnings (each is on standard error). A run that
// updated no database says that there was nothing to do.
class RunAccount : public JournalSink {
public:
    explicit RunAccount(bool withRates) : withRates_(withRates) { }

    void record(const JournalEntry& entry) override;

    QStringList lines() const;

private:
    void passFinished(const QString& database, PassOutcome outcome);

    bool withRates_;
    ChangeTally current_;
    QStringList lines_;
    bool anyUpdated_ = false;
    int serverWarnings_ = 0;
};

} // namespace tariff
