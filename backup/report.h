#pragma once

#include <QString>

namespace backup {

// What the backup of one database came to, for the window, the
// unattended account and the tests.
struct Report {
    enum class Stage {
        Skipped, // no backup: `reason` says why (--no-backup, backup=no)
        Writing, // the dump client is writing `path`
        Written, // `path` is complete: `bytes` long, written in `seconds`
        Failed,  // the dump of `path` failed and the file is removed; the
                 // run stops with the error that says why
    };
    Stage stage = Stage::Writing;
    QString database;
    QString path;
    qint64 bytes = 0;
    double seconds = 0;
    QString reason;

    // The unattended account's line: "backup of baza: <path> (<bytes> bytes,
    // <seconds> s)", or "backup of baza: none (<reason>)" ("backup: none
    // (<reason>)" when skipped before the databases were known); empty
    // while writing and for a failed dump (its error says it).
    QString accountLine() const;
};

} // namespace backup
