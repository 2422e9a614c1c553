#pragma once

#include "persons-editor/cachedrows.h"

#include <QHash>

namespace persons {

// The message after a save that could not store every change: each person
// left unsaved, by name, and why, in the operator's words. `words` gives
// what a column holds as the operator calls it ("user name" for `user`).
QString unsavedReport(const UpdateConflict& unsaved, const QList<db::Column>& columns,
                      const QHash<QString, QString>& words);

// The message after a save that stopped on the way (a lost connection):
// what happened, the persons it stored and those still waiting for "запиши".
QString stoppedSaveReport(const SaveStopped& stopped, const QList<db::Column>& columns,
                          const QHash<QString, QString>& words);

} // namespace persons
