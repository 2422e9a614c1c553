/*
 * Writes one dump file per database by running the dump client. `write` finds the client, creates
 * the folder, checks free space against the databases' total size, reads the version once, and
 * then dumps the databases in order. Each dump creates a new owner-only file, passes the account
 * through a temporary option file, waits for the client, and judges success by its exit and by the
 * file's trailer. On a failure the file is removed, a Failed report is made and an error is
 * thrown, so no later database is dumped. The client, session and version are cached on the Writer
 * across calls.
 */
#include "backup/writer.h"

#include "backup/optionfile.h"

#include "dbaccess/companydatabases.h"
#include "dbaccess/error.h"
#include "dbaccess/settings.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStorageInfo>

namespace backup {

const QString Writer::kServerFolder = QStringLiteral("backupBasedir");
const QString Writer::kSizes = QStringLiteral("backupSizes");
const QString Writer::kVersion = QStringLiteral("backupVersion");
// `endsComplete` searches the file's tail for this text.
const QByteArray Writer::kCompletedMark = "-- Dump completed";

namespace {

// A dump takes as long as the databases are large. With an event loop
// running (a window), the window repaints meanwhile and takes no input; a
// program without one simply waits.
void awaitClient(QProcess& client)
{
    // If the client never started there is no process to wait for, so the loop is skipped. Without
    // an application object no event loop can run.
    if (QCoreApplication::instance() && client.waitForStarted()) {
        QEventLoop loop;
        QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
        // errorOccurred also fires for errors while the process still runs; only a stopped process
        // ends the wait.
        QObject::connect(&client, &QProcess::errorOccurred, &loop, [&client, &loop] {
            if (client.state() == QProcess::NotRunning)
                loop.quit();
        });
        // The client may have finished before the connections were made, and then nothing would
        // ever quit the loop.
        if (client.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Waits without a timeout when there is no loop. After the loop it returns at once.
    client.waitForFinished(-1);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString dataSize(qint64 bytes)
{
    // The C locale keeps the sizes in messages the same whatever the user's locale is.
    return QLocale::c().formattedDataSize(bytes);
}

// A version as it may appear in a file name: digits, letters, dots and
// dashes; anything else (a slash, a space) becomes "_".
QString fileNamePart(const QString& text)
{
    QString out;
    // Trimmed and capped at 20 characters. Non-ASCII letters become "_" too, so "3.1 beta/2" gives
    // "3.1_beta_2".
    for (QChar c : text.trimmed().left(20))
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-')
            ? c
            : QLatin1Char('_');
    return out;
}

// Whether the file ends as a complete dump: its last line is the client's
// "-- Dump completed" trailer.
bool endsComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the last 256 bytes are read; a shorter file is read whole, and a file that cannot be
    // opened counts as incomplete.
    file.seek(qMax<qint64>(0, file.size() - 256));
    return file.readAll().contains(Writer::kCompletedMark);
}

} // namespace

QString Report::accountLine() const
{
    switch (stage) {
    case Stage::Skipped:
        // An empty database means the skip was reported before the databases were known.
        if (database.isEmpty())
            return QStringLiteral("backup: none (%1)").arg(reason);
        return QStringLiteral("backup of %1: none (%2)").arg(database, reason);
    case Stage::Writing:
    case Stage::Failed:
        break;
    case Stage::Written:
        // Seconds are shown with two decimals, so 1.5 appears as "1.50".
        return QStringLiteral("backup of %1: %2 (%3 bytes, %4 s)")
            .arg(database, native(path))
            .arg(bytes)
            .arg(seconds, 0, 'f', 2);
    }
    return {};
}

Writer::Writer(Options options, QString program) : options_(std::move(options)), program_(std::move(program))
{
}

Writer::~Writer() = default;

QStringList Writer::dumpArguments(const QString& database, const QString& path)
{
    // The binary character set keeps the stored bytes unconverted. --result-file writes straight
    // to `path`, and the database name must come last.
    return {QStringLiteral("--default-character-set=binary"),
            QStringLiteral("--hex-blob"),
            QStringLiteral("--routines"),
            QStringLiteral("--triggers"),
            QStringLiteral("--no-tablespaces"),
            QStringLiteral("--result-file=") + native(path),
            database};
}

db::Connection& Writer::session()
{
    // Opened on first use, so a run that never needs a query opens no session.
    if (!session_)
        session_ = std::make_unique<db::Connection>(QStringLiteral("Backup"),
                                                    db::Settings::connection(db::kMainDatabase.name));
    return *session_;
}

void Writer::write(const QStringList& databases, const Reporter& report)
{
    // An empty list reports nothing, even with backups off.
    if (!options_.enabled) {
        for (const QString& database : databases)
            report({Report::Stage::Skipped, database, {}, 0, 0, options_.skipReason});
        return;
    }
    if (databases.isEmpty())
        return;
    // The lambda runs only if the client is not found beside the programs or on PATH. No rows
    // gives an empty folder.
    if (!client_)
        client_ = DumpClient::find(options_, [this] {
            const db::ResultSet r = session().query(QStringLiteral("SELECT @@basedir"), kServerFolder);
            return r.rows.isEmpty() ? QString() : r.rows.first().first().toText();
        });
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(options_.folder))
        throw db::Error(QStringLiteral("Cannot create the backup folder %1 (backup-folder in [backup] of tarnel.ini, "
                                       "TARNEL_BACKUP_FOLDER); nothing was changed")
                            .arg(native(options_.folder)));
    // Checked before any file is made, so too little space stops the run before the first dump.
    checkSpace(databases);
    if (!version_) {
        // Only a missing table is tolerated; any other query error propagates and stops the
        // backup.
        try {
            const db::ResultSet r = session().query(QStringLiteral("SELECT ver FROM test.ver LIMIT 1"), kVersion);
            version_ = r.rows.isEmpty() ? QString() : r.rows.first().first().toText();
        } catch (const db::NoSuchTable&) {
            version_ = QString(); // no version to name the files by
        }
    }
    for (const QString& database : databases)
        dump(database, report);
}

void Writer::checkSpace(const QStringList& databases)
{
    db::Connection& c = session();
    QStringList names;
    for (const QString& database : databases)
        names << c.quote(database);
    const db::ResultSet r = c.query(QStringLiteral("SELECT table_schema, SUM(data_length + index_length) FROM "
                                                   "information_schema.tables WHERE table_schema IN (%1) GROUP BY "
                                                   "table_schema")
                                        .arg(names.join(QStringLiteral(", "))),
                                    kSizes);
    QHash<QString, qint64> sizes;
    for (const QList<db::Value>& row : r.rows)
        sizes.insert(row.at(0).toText(), row.at(1).toText().toLongLong());
    qint64 total = 0;
    QStringList each; // in the order of the databases
    for (const QString& database : databases) {
        // A database with no tables has no row and counts as 0.
        total += sizes.value(database);
        each << QStringLiteral("%1 %2").arg(database, dataSize(sizes.value(database)));
    }
    const QStorageInfo storage(options_.folder);
    const qint64 free = storage.bytesAvailable();
    // An invalid storage or a negative free-space value skips the check rather than blocking the
    // backup.
    if (storage.isValid() && free >= 0 && free < total)
        throw db::Error(
            QStringLiteral("Not enough free space for the backup in %1: %2 free, the databases hold %3 "
                           "(%4); free some space or name another folder with backup-folder "
                           "(TARNEL_BACKUP_FOLDER); nothing was changed")
                .arg(native(options_.folder), dataSize(free), dataSize(total), each.join(QStringLiteral(", "))));
}

QString Writer::fileName(const QString& database) const
{
    // Gives <database>-<local time to the second>-before-<program>. The time uses dashes because
    // Windows forbids ":" in file names.
    QString name =
        QStringLiteral("%1-%2-before-%3")
            .arg(database, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")), program_);
    if (version_ && !version_->isEmpty())
        name += QLatin1Char('-') + fileNamePart(*version_);
    return name;
}

void Writer::dump(const QString& database, const Reporter& report)
{
    // The file is made here, private to the user (a dump holds every row),
    // and never over another one: a second run in the same second gets "-2".
    const QString base = QDir(options_.folder).filePath(fileName(database));
    QFile file;
    // NewOnly refuses an existing file, so the loop tries base.sql, base-2.sql, and so on up to
    // base-100.sql.
    for (int n = 1; !file.isOpen(); ++n) {
        file.setFileName(base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".sql"));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            break;
        // A failure while the file does not exist has another cause, such as permissions, so
        // retrying with another name would not help.
        if (!file.exists() || n == 100)
            throw db::Error(QStringLiteral("Cannot write the backup file %1: %2; nothing was changed")
                                .arg(native(file.fileName()), file.errorString()));
    }
    // The empty file stays at `path` until the client writes to that same path.
    file.close();
    const QString path = file.fileName();

    report({Report::Stage::Writing, database, path});
    QElapsedTimer clock;
    clock.start();
    // The option file lives until this function returns or throws, and it is removed then.
    const OptionFile options(session().settings());
    QProcess client;
    client.setProgram(client_->path);
    // The option file's argument must come first, so that the client reads that file and no other.
    client.setArguments(QStringList{options.argument()} + dumpArguments(database, path));
    // With no input, the client cannot wait for a password typed at a prompt.
    client.setStandardInputFile(QProcess::nullDevice());
    // The option file is the client's only source of the account: a password
    // in the environment stays with this program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TARNEL_DB_PASSWORD"));
    environment.remove(QStringLiteral("MYSQL_PWD"));
    client.setProcessEnvironment(environment);
    client.start();
    awaitClient(client);
    const QString clientText = QString::fromLocal8Bit(client.readAllStandardError()).trimmed();

    QString cause;
    // The checks run in this order: failure to start, abnormal stop, non-zero exit, and a missing
    // trailer. So a client that exits with 0 but leaves a truncated file still fails.
    if (client.error() == QProcess::FailedToStart)
        cause = QStringLiteral("the dump client %1 (%2) could not be started: %3")
                    .arg(native(client_->path), client_->foundWhere, client.errorString());
    else if (client.exitStatus() != QProcess::NormalExit)
        cause = QStringLiteral("the dump client %1 stopped abnormally").arg(native(client_->path));
    else if (client.exitCode() != 0)
        cause = QStringLiteral("the dump client %1 ended with exit code %2")
                    .arg(native(client_->path))
                    .arg(client.exitCode());
    else if (!endsComplete(path))
        cause = QStringLiteral("the file does not end as a complete dump (its last line is not \"%1 ...\")")
                    .arg(QString::fromLatin1(kCompletedMark));
    if (!cause.isEmpty()) {
        // Removed before the report and the throw, so a partial dump is never left behind.
        QFile::remove(path);
        report({Report::Stage::Failed, database, path});
        if (!clientText.isEmpty())
            cause += QStringLiteral(": ") + clientText;
        throw db::Error(QStringLiteral("The backup of %1 into %2 failed, so nothing was changed: %3")
                            .arg(database, native(path), cause));
    }
    // The size is read after the client exits. Elapsed milliseconds become seconds, so 2345 ms
    // gives 2.345.
    report({Report::Stage::Written, database, path, QFileInfo(path).size(), clock.elapsed() / 1000.0});
}

} // namespace backup
