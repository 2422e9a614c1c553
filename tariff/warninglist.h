#pragma once

#include "tariff/journal.h"

#include "dbaccess/serverwarnings.h"

#include <QStringList>

namespace tariff {

// Every warning the server raised while the run changed tarifi, each as one
// line that names the database: "baza: Warning 1265: Data truncated for
// column 'opis' at row 1 (in c)".
class WarningList : public JournalSink {
public:
    void record(const JournalEntry& entry) override;

    const QStringList& lines() const { return warnings_.lines(); }
    // Some warning may stand for a stored value the server changed.
    bool storedValuesChanged() const { return warnings_.storedValuesChanged(); }

private:
    db::WarningLines warnings_;
};

} // namespace tariff
