/*
 * Files each server-warning entry under where it arose, using the database of the last pass
 * started; other entries are ignored.
 */
#include "schema-upgrade/warninglist.h"

namespace upgrade {

void WarningList::record(const JournalEntry& entry)
{
    std::visit(maintenance::Handle{
                   [this](const entry::PassStarted& e) { database_ = e.pass->database.name; },
                   [this](const entry::ServerWarnings& e) {
                       // The stamp's number names test.ver rather than the last pass's database.
                       const QString place = e.number == kVersionStamp
                           ? QStringLiteral("test.ver")
                           : QStringLiteral("%1, step %2").arg(database_).arg(e.number);
                       warnings_.add(place, e.warnings);
                   },
               },
               entry);
}

} // namespace upgrade
