#pragma once

#include "tariff/observer.h"

#include <QList>
#include <QStringList>

namespace tariff {

// The short account of a completed run that an unattended start prints:
// per database, the codes inserted, marked and superseded (and the rates
// changed, for a program with rate changes), or that it was already
// updated, and the number of the server's warnings (each is on standard
// error). A run that updated no database says that there was nothing to do.
class RunAccount : public RunObserver {
public:
    explicit RunAccount(bool withRates) : withRates_(withRates) { }

    void passStarted(const QString& database) override;
    void stepDone(const WalkStep& step) override;
    void serverWarnings(const QString& database, const QList<db::ServerWarning>& warnings) override;
    void passFinished(const QString& database, PassOutcome outcome) override;

    QStringList lines() const;

private:
    struct Tally {
        int inserted = 0;
        int marked = 0;
        int superseded = 0;
        int ratesChanged = 0;
    };
    bool withRates_;
    Tally current_;
    QStringList lines_;
    bool anyUpdated_ = false;
    int serverWarnings_ = 0;
};

} // namespace tariff
