#include "tariff/warninglist.h"

namespace tariff {

void WarningList::serverWarnings(const QString& database, const QList<db::ServerWarning>& warnings)
{
    for (const db::ServerWarning& w : warnings) {
        lines_.append(QStringLiteral("%1: %2").arg(database, w.text()));
        storedValuesChanged_ = storedValuesChanged_ || w.mayHaveChangedData();
    }
}

} // namespace tariff
