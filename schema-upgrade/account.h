#pragma once

#include "schema-upgrade/journal.h"

#include <QList>
#include <QStringList>

namespace upgrade {

// The short account of a completed run that an unattended start prints:
// per database, the guarded steps that acted and those whose change was
// already in place; the steps that run on every start are counted apart.
// A version row that the stamp changes (or inserts), or a newer one that it
// leaves alone, has a line of its own, and so have the server's warnings
// (counted here; each is on standard error). A run in which no guarded step acted
// and the version row stayed as it was says that there was nothing to do.
// The backups come first, a line per file written (or why there is none).
class RunAccount : public JournalSink {
public:
    void record(const JournalEntry& entry) override;

    QStringList lines() const;

private:
    QStringList backupLines_;     // one per file written, or why there is none
    QString versionLine_;         // empty: nothing to say of the version row
    bool versionChanged_ = false; // the stamp writes the row
    int serverWarnings_ = 0;
    QList<PassTally> passes_;
};

} // namespace upgrade
