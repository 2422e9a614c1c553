#include "tariff/warninglist.h"

namespace tariff {

void WarningList::record(const JournalEntry& entry)
{
    const auto* e = std::get_if<entry::ServerWarnings>(&entry);
    if (!e)
        return;
    for (const db::ServerWarning& w : e->warnings) {
        lines_.append(QStringLiteral("%1: %2").arg(e->database, w.text()));
        storedValuesChanged_ = storedValuesChanged_ || w.mayHaveChangedData();
    }
}

} // namespace tariff
