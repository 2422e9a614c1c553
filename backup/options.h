#pragma once

#include <QString>
#include <QStringList>

namespace backup {

// What the settings and the command line say about backups:
//   [backup] backup=no          (TARNEL_BACKUP=no)  or --no-backup: none
//   [backup] backup-folder=...  (TARNEL_BACKUP_FOLDER)
//   [backup] dump-program=...   (TARNEL_DUMP_PROGRAM)
struct Options {
    bool enabled = true;
    QString skipReason;  // why there is none: "--no-backup", "backup=no in ..."
    QString folder;      // where the files go
    QString dumpProgram; // empty: looked for beside the programs, on PATH, in the server's folder
    QString dumpProgramSource;

    static constexpr const char* kNoBackupSwitch = "--no-backup";

    // Throws db::Error for a value of backup other than yes or no.
    static Options fromSettings(const QStringList& arguments);
    // The folder without a setting: the local application data folder of
    // an application named "tarnel" (one for the four programs) + backups.
    static QString defaultFolder();
};

} // namespace backup
