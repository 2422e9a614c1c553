#include "schema-upgrade/warninglist.h"

namespace upgrade {

void WarningList::passStarted(const Pass& pass, int)
{
    database_ = pass.database.name;
}

void WarningList::serverWarnings(int number, const QList<db::ServerWarning>& warnings)
{
    const QString place =
        number == kVersionStamp ? QStringLiteral("test.ver") : QStringLiteral("%1, step %2").arg(database_).arg(number);
    for (const db::ServerWarning& w : warnings) {
        lines_.append(QStringLiteral("%1: %2").arg(place, w.text()));
        storedValuesChanged_ = storedValuesChanged_ || w.mayHaveChangedData();
    }
}

} // namespace upgrade
