#pragma once

#include "schema-upgrade/journal.h"

#include "dbaccess/serverwarnings.h"

#include <QStringList>

namespace upgrade {

// Every warning the server raised while the run changed the databases, each
// as one line that names where it arose: "baza, step 33: Warning 1265: Data
// truncated for column 'cena' at row 4 (in AlterVgradeni)".
class WarningList : public JournalSink {
public:
    void record(const JournalEntry& entry) override;

    const QStringList& lines() const { return warnings_.lines(); }
    // Some warning may stand for a stored value the server changed.
    bool storedValuesChanged() const { return warnings_.storedValuesChanged(); }

private:
    QString database_;
    db::WarningLines warnings_;
};

} // namespace upgrade
