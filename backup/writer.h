#pragma once

#include "backup/dumpclient.h"
#include "backup/options.h"
#include "backup/report.h"

#include "dbaccess/connection.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace backup {

// Writes the backups of a run: one file per database, by the server's own
// dump client, before the run's first change to it. Its reads (where the
// server is installed, the databases' sizes, the version in test.ver for
// the file names) go through a session of its own, "Backup", so the run's
// own sessions send what they always sent.
class Writer {
public:
    using Reporter = std::function<void(const Report&)>;

    // `program` goes into the file names ("...-before-tariff-remap-...").
    Writer(Options options, QString program);
    ~Writer();

    const Options& options() const { return options_; }

    // Backs up `databases`, one file each, reporting each as it goes. The
    // folder's free space is compared with their size together first. Any
    // failure (no dump client, a folder that cannot be written, too little
    // space, a client that fails or stops short) throws db::Error naming
    // the cause, and leaves no file of the failed dump behind. With
    // backups off, each database is reported as skipped.
    void write(const QStringList& databases, const Reporter& report);

    // The statements of the backup's own session.
    static const QString kServerFolder; // "backupBasedir"
    static const QString kSizes;        // "backupSizes"
    static const QString kVersion;      // "backupVersion"

    // The arguments of the dump client after its option file: a dump of the
    // one database, as stored (binary: Windows-1251 and utf8 columns keep
    // their bytes), with its views, triggers and routines, into `path`.
    static QStringList dumpArguments(const QString& database, const QString& path);
    // The last line of a complete dump starts with this.
    static const QByteArray kCompletedMark;

private:
    db::Connection& session();
    QString fileName(const QString& database) const;
    void checkSpace(const QStringList& databases);
    void dump(const QString& database, const Reporter& report);

    Options options_;
    QString program_;
    std::unique_ptr<db::Connection> session_;
    std::optional<DumpClient> client_;
    std::optional<QString> version_; // as found in test.ver; empty when there is none
};

} // namespace backup
