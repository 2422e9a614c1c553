#pragma once

#include "backup/options.h"

#include <QString>
#include <functional>

namespace backup {

// The server's own dump client (mariadb-dump, or mysqldump where only
// that one is installed), found in this order: the setting dump-program,
// beside the programs, on PATH, in the server's folder (@@basedir, its bin/
// first), which covers the installations where the server runs on the
// same machine.
struct DumpClient {
    QString path;
    QString foundWhere; // for messages: "on PATH", "in the server's folder /usr/bin", ...

    // `serverFolder` gives @@basedir; it is asked only when the places
    // before it hold no client. Throws db::Error naming the places looked at
    // when none holds one, or naming the setting when it names no program.
    static DumpClient find(const Options& options, const std::function<QString()>& serverFolder);

    // The names looked for, in order of preference.
    static const QStringList kNames;
};

} // namespace backup
