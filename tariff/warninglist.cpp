/*
 * Passes on the server warnings found in journal entries and ignores every other kind.
 */
#include "tariff/warninglist.h"

namespace tariff {

void WarningList::record(const JournalEntry& entry)
{
    const auto* e = std::get_if<entry::ServerWarnings>(&entry);
    if (!e)
        return;
    warnings_.add(e->database, e->warnings);
}

} // namespace tariff
