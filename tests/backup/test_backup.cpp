/*
 * Checks the backups that the schema-upgrade and tariff-remap programs write before they change a
 * database. Each test loads the sample databases, runs a program, either as a child process
 * through testing::runProgram or in this process with its window, and then checks the .sql files
 * in the backup folder, the program's output and digests of the databases. init() empties the
 * folder of .sql files before every test function and every data row, so each test counts only the
 * files it caused. Restoring a file with the mariadb client and comparing digests shows a dump
 * gives back what was there. Dump failures are provoked with shell scripts that
 * TARNEL_DUMP_PROGRAM names.
 */
#include "backup/optionfile.h"
#include "backup/writer.h"
#include "schema-upgrade/statusarea.h"
#include "schema-upgrade/upgrade.h"
#include "schema-upgrade/upgradewindow.h"
#include "support/layout.h"
#include "tariff/remap/program.h"
#include "tariff/run.h"
#include "tariff/window.h"
#include "support/testserver.h"

#include "dbaccess/settings.h"
#include "desktop/errorreporter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The sample databases in the order the checks walk them; schema-upgrade backs up all three, and
// their digest shows whether any of them changed.
const QStringList kDatabases{QStringLiteral("baza"), QStringLiteral("baza1"), QStringLiteral("test")};

QString backupFolder()
{
    // Read on every call, so a test that sets the variable for its child process alone does not
    // move the folder these helpers look in.
    return qEnvironmentVariable("TARNEL_BACKUP_FOLDER");
}

QStringList backupFiles()
{
    // Regular .sql files only, sorted by name, so a comparison with a literal list does not depend
    // on the order the file system lists them.
    return QDir(backupFolder()).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
}

void removeBackups()
{
    // Only the .sql files go; anything else in the folder stays.
    for (const QString& f : backupFiles())
        QFile::remove(QDir(backupFolder()).filePath(f));
}

// A stand-in for the dump client: a shell script of the test's own.
QString standIn(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // qFatal ends the whole test program, not just the current test, because no later check could
    // run without the script.
    if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\n" + body) < 0)
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    // Set after close so the write is finished; the permissions replace all others, leaving the
    // script readable, writable and runnable by its owner alone.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QProcessEnvironment with(const QString& key, const QString& value)
{
    // Holds just this one variable; the tests hand it to testing::runProgram for the child
    // process.
    QProcessEnvironment env;
    env.insert(key, value);
    return env;
}

// Restores `file` into a fresh, empty database `database` with the stock
// client, as the README tells an administrator to.
void restore(const QString& database, const QString& file)
{
    // The database is dropped and made anew with cp1251 as its default character set, so the
    // restore starts from nothing left over by the run.
    testing::runSql(
        QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1` CHARACTER SET cp1251;").arg(database));
    const db::ConnectionSettings s = db::Settings::connection(database);
    QProcess client;
    client.setStandardInputFile(file);
    client.setProcessChannelMode(QProcess::MergedChannels);
    // The password as the option file gives it to the dump client, never on the command line.
    const backup::OptionFile options(s);
    // The option file's argument comes first because the client reads --defaults-file only as its
    // first option; the binary character set has the client send the file's bytes unconverted.
    client.start(QStringLiteral("mariadb"),
                 {options.argument(), QStringLiteral("--default-character-set=binary"), database});
    // A failed check here returns from restore() alone; the test is already marked failed, and the
    // caller's digest comparison then fails too.
    QVERIFY(client.waitForFinished(120000));
    // Output and errors are merged so the client's error text becomes the failure message.
    QVERIFY2(client.exitCode() == 0, client.readAll().constData());
}

QString fileOf(const QString& database)
{
    // A name begins with the database, a dash, a timestamp of digits and dashes and another dash;
    // the dash right after the name keeps "baza" from matching the files of "baza1".
    const QStringList files = backupFiles().filter(
        QRegularExpression(QStringLiteral("^%1-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d-").arg(database)));
    // Empty unless exactly one file matches, so a missing or a duplicate backup of one database
    // fails the checks that use the result.
    return files.size() == 1 ? QDir(backupFolder()).filePath(files.first()) : QString();
}

} // namespace

class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testing::useSandboxServer();
        // In collect mode the reports stay where reported() gives them, which
        // tariffWindowShowsTheBackup reads after clear().
        desktop::ErrorReporter::instance().configure(QStringLiteral("schema-upgrade"),
                                                     desktop::ErrorReporter::Mode::Collect);
        // A main-application folder with nothing staged: the upgrade has no
        // executable to put in place.
        static QTemporaryDir appDir;
        // appDir is static so the folder outlives initTestCase; a local one would be removed on
        // return and leave TARNEL_APP_DIR naming a missing folder.
        qputenv("TARNEL_APP_DIR", appDir.path().toUtf8());
    }
    void init() { removeBackups(); }

    // The upgrade of the sample backs up every database it changes; each
    // file, restored into an empty database, gives back what was there
    // before the run, Cyrillic bytes and views included.
    void upgradeBackupsRestoreTheDatabasesAsTheyWere()
    {
        testing::loadSample();
        // Texts whose bytes no conversion may touch: Windows-1251 in a cp1251
        // column (0x98 too, which no character has), and Cyrillic in a utf8 one.
        testing::runSql(
            QStringLiteral("CREATE TABLE bajti (t varchar(40) CHARACTER SET cp1251, u varchar(40) "
                           "CHARACTER SET utf8) ENGINE=MyISAM;"
                           "INSERT INTO bajti VALUES (x'D6E0F0E8EDF1EAE020F2E0F0E8F4E0', 'Царинска тарифа'),"
                           " (x'80818A8E989A9EFF', 'Ѐѓ€ў');"),
            QStringLiteral("baza"));
        // Taken after bajti is added, so the restore must give back that table's bytes too.
        const QStringList before = testing::databaseDigest(kDatabases);

        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        // One file per database the upgrade changes: baza, baza1 and test.
        QCOMPARE(backupFiles().size(), 3);
        for (const QString& database : kDatabases) {
            const QString file = fileOf(database);
            QVERIFY2(!file.isEmpty(), qPrintable(backupFiles().join(QLatin1Char(' '))));
            // The name ends with a suffix that names the program the backup was taken before.
            QVERIFY2(file.endsWith(QStringLiteral("-before-schema-upgrade-21.11.05.sql")), qPrintable(file));
            // Masking with the group and other read bits must leave nothing: only the owner may
            // read a dump that holds the data.
            QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
            // The account's line: path, size, seconds.
            const QRegularExpression line(
                QStringLiteral("^schema-upgrade: backup of %1: %2 \\(%3 bytes, \\d+\\.\\d\\d s\\)$")
                    .arg(database, QRegularExpression::escape(file))
                    .arg(QFileInfo(file).size()),
                QRegularExpression::MultilineOption);
            QVERIFY2(line.match(run.standardOutput).hasMatch(), qPrintable(run.standardOutput));
        }
        // The upgrade must have changed something; otherwise the restore comparison below would
        // prove nothing.
        QVERIFY(testing::databaseDigest(kDatabases) != before);

        for (const QString& database : kDatabases)
            restore(database, fileOf(database));
        // Every database restored from its own file must match the digest taken before the run.
        QCOMPARE(testing::databaseDigest(kDatabases), before);
    }

    // The upgrade window shows each file as it is written; when a later
    // dump fails, the files written stay shown beside the error, and the
    // databases are as they were.
    void upgradeWindowShowsTheBackups()
    {
        QTemporaryDir dir;
        // The script takes its last argument as the database: for baza1 it prints a
        // lost-connection error and exits with 2, for any other it runs the real mariadb-dump with
        // the same arguments.
        const QString failsOnBaza1 = standIn(dir, QStringLiteral("dump-but-not-baza1"),
                                             "for a; do last=\"$a\"; done\n"
                                             "if [ \"$last\" = baza1 ]; then\n"
                                             "  echo 'mariadb-dump: Got error: 2013: Lost connection' >&2; exit 2\n"
                                             "fi\n"
                                             "exec mariadb-dump \"$@\"\n");
        testing::loadSample();
        const QStringList before = testing::databaseDigest(kDatabases);
        // Set only around the reading of the backup options and unset at once, so the variable
        // does not reach the programs of later tests.
        qputenv("TARNEL_DUMP_PROGRAM", failsOnBaza1.toUtf8());
        upgrade::Upgrade run(db::Settings::applicationFolder());
        run.setBackup(backup::Options::fromSettings({}));
        qunsetenv("TARNEL_DUMP_PROGRAM");
        upgrade::UpgradeWindow window(run);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        desktop::ErrorReporter::instance().clear();
        // The state is checked right after the click, so the click returns only once the upgrade
        // has ended.
        QTest::mouseClick(window.continueButton(), Qt::LeftButton);

        QCOMPARE(run.state(), upgrade::Upgrade::State::Failed);
        QVERIFY(window.isVisible());
        // Only baza's file exists: the upgrade stopped at baza1's dump before anything else was
        // written.
        QCOMPARE(backupFiles().size(), 1);
        const QString written = fileOf(QStringLiteral("baza"));
        const QLabel* shown = window.statusArea()->backupLabel();
        QVERIFY(shown->isVisible());
        // Two lines: baza's path with its size, formatted as QLocale::c() formats it, then the
        // line saying baza1's backup was not written.
        QCOMPARE(shown->text().split(QLatin1Char('\n')),
                 QStringList({QStringLiteral("Резервна копија на baza: %1 (%2)")
                                  .arg(written, QLocale::c().formattedDataSize(QFileInfo(written).size())),
                              QStringLiteral("Резервна копија на baza1 не е запишана")}));
        const QString problems = window.statusArea()->problemsLabel()->text();
        QVERIFY2(problems.contains(QStringLiteral("The backup of baza1 into ")) && problems.contains("Lost connection"),
                 qPrintable(problems));
        QCOMPARE(testing::layoutProblems(window).join(QLatin1Char('\n')), QString());
        // Nothing changed, baza included, though its backup had been written.
        QCOMPARE(testing::databaseDigest(kDatabases), before);
    }

    // The tariff window shows the file of the current pass; when the dump of
    // baza1 fails after baza's pass, it says so beside the error and the
    // window stays open; baza1 is as it was.
    void tariffWindowShowsTheBackup()
    {
        QTemporaryDir dir;
        const QString failsOnBaza1 = standIn(dir, QStringLiteral("dump-but-not-baza1"),
                                             "for a; do last=\"$a\"; done\n"
                                             "if [ \"$last\" = baza1 ]; then\n"
                                             "  echo 'mariadb-dump: Got error: 2013: Lost connection' >&2; exit 2\n"
                                             "fi\n"
                                             "exec mariadb-dump \"$@\"\n");
        testing::loadSample();
        // Only baza1 is compared: baza's pass has already changed baza before baza1's dump fails.
        const QStringList before = testing::databaseDigest({QStringLiteral("baza1")});
        qputenv("TARNEL_DUMP_PROGRAM", failsOnBaza1.toUtf8());
        // The writer reads its options while the variable names the failing script.
        backup::Writer writer(backup::Options::fromSettings({}), QStringLiteral("tariff-remap"));
        qunsetenv("TARNEL_DUMP_PROGRAM");
        tariff::Journal journal;
        tariff::Run run(remap::program(), journal);
        // The run keeps a pointer to the writer; writer is declared before run, so it is destroyed
        // after it.
        run.setBackup(&writer);
        tariff::Window window(remap::program(), run, journal);
        bool ended = false;
        // runEnded comes on either outcome; qWaitFor processes events while it waits, which lets
        // the window start and drive the run.
        connect(&window, &tariff::Window::runEnded, &window, [&ended] { ended = true; });
        desktop::ErrorReporter::instance().clear();
        window.showAndActivate();
        QVERIFY(QTest::qWaitFor([&ended] { return ended; }, 120000));

        // After a failure the window stays open as the run left it.
        QVERIFY(window.failed() && window.isVisible());
        const QStringList shown = window.backupLabel()->text().split(QLatin1Char('\n'));
        // A heading and the path, which may be elided in the middle; hence the tool tip, which
        // holds the whole path, is what is searched for baza1's file name.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], QStringLiteral("Резервна копија на baza1 не е запишана:"));
        QVERIFY2(window.backupLabel()->toolTip().contains(QStringLiteral("/baza1-")),
                 qPrintable(window.backupLabel()->toolTip()));
        // Only baza's file, written before its pass; baza1's failed dump leaves none.
        QCOMPARE(backupFiles().size(), 1); // baza's
        QVERIFY(!fileOf(QStringLiteral("baza")).isEmpty());
        QVERIFY2(desktop::ErrorReporter::instance().reported().join(QString()).contains(
                     QStringLiteral("The backup of baza1 into ")),
                 qPrintable(desktop::ErrorReporter::instance().reported().join(QString())));
        QCOMPARE(testing::layoutProblems(window).join(QLatin1Char('\n')), QString());
        // baza1 must be as before: its pass never started.
        QCOMPARE(testing::databaseDigest({QStringLiteral("baza1")}), before);
    }

    // A run whose plan finds nothing to do writes no backup, and its plan
    // says so.
    void nothingToDoWritesNone()
    {
        testing::loadSample();
        // Both first runs bring the databases up to date; their backups are removed just below, so
        // only the second runs are counted.
        QCOMPARE(testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")}).exitCode, 0);
        QCOMPARE(testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")}).exitCode, 0);
        removeBackups();
        for (const QString& program : {QStringLiteral("schema-upgrade"), QStringLiteral("tariff-remap")}) {
            const testing::ProgramRun again = testing::runProgram(program, {QStringLiteral("--unattended")});
            QCOMPARE(again.exitCode, 0);
            // A run with nothing to change writes no line mentioning a backup at all.
            QVERIFY2(!again.standardOutput.contains(QStringLiteral("backup")), qPrintable(again.standardOutput));
            const testing::ProgramRun plan = testing::runProgram(program, {QStringLiteral("--plan")});
            QVERIFY2(plan.standardOutput.contains(QStringLiteral("\nbackup: none, nothing would change\n")),
                     qPrintable(plan.standardOutput));
        }
        // Neither the second runs nor the plans wrote a file.
        QCOMPARE(backupFiles(), QStringList());
    }

    // A tariff program backs up a database just before its pass changes it;
    // one already updated gets none.
    void tariffProgramBacksUpOnlyWhatItChanges()
    {
        testing::loadSample();
        // Only these two: tariff-remap changes and backs up baza and baza1, which is why two files
        // are expected.
        const QStringList before = testing::databaseDigest({QStringLiteral("baza"), QStringLiteral("baza1")});
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        QCOMPARE(backupFiles().size(), 2);
        for (const QString& database : {QStringLiteral("baza"), QStringLiteral("baza1")}) {
            const QString file = fileOf(database);
            QVERIFY2(file.endsWith(QStringLiteral("-before-tariff-remap-21.11.05.sql")), qPrintable(file));
            // Each file is written just before its database's pass, after the pass before it.
            const QString backupLine = QStringLiteral("tariff-remap: backup of %1: %2 (").arg(database, file);
            const QString passLine = QStringLiteral("tariff-remap: %1: ").arg(database);
            // If the pass line is missing its index is -1, so the second comparison fails as well.
            QVERIFY2(run.standardOutput.indexOf(backupLine) >= 0
                         && run.standardOutput.indexOf(backupLine) < run.standardOutput.indexOf(passLine),
                     qPrintable(run.standardOutput));
            restore(database, file);
        }
        QCOMPARE(testing::databaseDigest({QStringLiteral("baza"), QStringLiteral("baza1")}), before);

        // baza1 updated, baza as before the run: only baza is backed up.
        QTemporaryDir dir;
        // Kept outside the backup folder, since removeBackups() below deletes every .sql file in
        // it.
        const QString bazaBefore = dir.filePath(QStringLiteral("baza.sql"));
        QVERIFY(QFile::copy(fileOf(QStringLiteral("baza")), bazaBefore));
        removeBackups();
        // Updates both databases without writing any backup.
        QCOMPARE(testing::runProgram(QStringLiteral("tariff-remap"),
                                     {QStringLiteral("--unattended"), QStringLiteral("--no-backup")})
                     .exitCode,
                 0);
        // baza goes back to its state before any run, while baza1 stays updated.
        restore(QStringLiteral("baza"), bazaBefore);
        const testing::ProgramRun again =
            testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
        QVERIFY2(again.exitCode == 0, qPrintable(again.standardError));
        QVERIFY2(again.standardOutput.contains(QStringLiteral("tariff-remap: baza1: already updated")),
                 qPrintable(again.standardOutput));
        // Only baza changed, so only baza is backed up.
        QCOMPARE(backupFiles().size(), 1);
        QVERIFY(!fileOf(QStringLiteral("baza")).isEmpty());
    }

    // Each fault stops the run before its first change, naming the cause,
    // and leaves no file of the failed dump.
    void faultsStopTheRunBeforeAnyChange_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value"); // "STANDIN:" + a script body
        QTest::addColumn<QString>("message");

        // Prints an access-denied error and exits with 2, as a failing client would.
        const QString failing = QStringLiteral(
            "STANDIN:echo 'mariadb-dump: Got error: 1044: \"Access denied for user\" when selecting the database' >&2\n"
            "exit 2\n");
        // Writes the start of a dump into the file named by --result-file and exits with 0, so
        // only the file's content shows the dump is short.
        const QString shortDump = QStringLiteral("STANDIN:for a; do case \"$a\" in --result-file=*) "
                                                 "printf -- '-- dump\\nCREATE TABLE x (' > \"${a#--result-file=}\";; "
                                                 "esac; done\nexit 0\n");
        // Each of the four faults is tried with both programs, giving eight rows.
        for (const QString& program : {QStringLiteral("schema-upgrade"), QStringLiteral("tariff-remap")}) {
            const QByteArray p = program.toUtf8();
            QTest::newRow(p + ": no dump client")
                << program << QStringLiteral("TARNEL_DUMP_PROGRAM") << QStringLiteral("/nonexistent/mariadb-dump")
                << QStringLiteral("The dump client /nonexistent/mariadb-dump named by dump-program in "
                                  "TARNEL_DUMP_PROGRAM is not a program that can be run; nothing was changed");
            // FILE becomes the path of a regular file, so the folder would have to be made beneath
            // a file.
            QTest::newRow(p + ": folder cannot be made")
                << program << QStringLiteral("TARNEL_BACKUP_FOLDER") << QStringLiteral("FILE/backups")
                << QStringLiteral("Cannot create the backup folder FILE/backups");
            QTest::newRow(p + ": the client fails")
                << program << QStringLiteral("TARNEL_DUMP_PROGRAM") << failing
                << QStringLiteral("failed, so nothing was changed: the dump client STANDIN ended with exit code 2: "
                                  "mariadb-dump: Got error: 1044: \"Access denied for user\" when selecting the "
                                  "database");
            QTest::newRow(p + ": the dump stops short")
                << program << QStringLiteral("TARNEL_DUMP_PROGRAM") << shortDump
                << QStringLiteral("failed, so nothing was changed: the file does not end as a complete dump");
        }
    }

    void faultsStopTheRunBeforeAnyChange()
    {
        QFETCH(QString, program);
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, message);

        QTemporaryDir dir;
        QString setting = value;
        // The marker is eight characters long; the rest of the value is the script body, and the
        // script's path becomes the setting.
        if (value.startsWith(QStringLiteral("STANDIN:")))
            setting = standIn(dir, QStringLiteral("dump-standin"), value.mid(8).toUtf8());
        // A folder that cannot be made: a file stands where it would go.
        QFile file(dir.filePath(QStringLiteral("a-file")));
        // Made in every row; only the rows whose setting or message holds FILE use it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        setting.replace(QStringLiteral("FILE"), file.fileName());
        // The message gets the same substitutions, so it names the script's path or the file's
        // path as the run's error does.
        message.replace(QStringLiteral("STANDIN"), setting).replace(QStringLiteral("FILE"), file.fileName());

        testing::loadSample();
        const QStringList before = testing::databaseDigest(kDatabases);
        const testing::ProgramRun run =
            testing::runProgram(program, {QStringLiteral("--unattended")}, with(variable, setting));
        // Exit code 1 is the failed run; the digest and the empty folder show it stopped before
        // any change and left no part of the failed dump.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));
        QCOMPARE(testing::databaseDigest(kDatabases), before);
        QCOMPARE(backupFiles(), QStringList());
        // The lock went with the run: a start after it is not refused.
        QCOMPARE(testing::runProgram(program, {QStringLiteral("--unattended")}).exitCode, 0);
    }

    // A backup folder with less free space than the databases hold: the run
    // stops before its first change and names the folder and the sizes. The
    // folder is a 64 KiB memory file system that only the run sees (a mount
    // namespace of its own, where this machine allows one).
    void tooLittleSpaceStopsTheRunBeforeAnyChange()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        // As root a new mount namespace needs -m alone; any other user also needs -r, which maps
        // the user to root in a user namespace of its own.
        const QStringList ownNamespace = geteuid() == 0 ? QStringList{QStringLiteral("-m")}
                                                        : QStringList{QStringLiteral("-r"), QStringLiteral("-m")};
        // sh mounts a 64 KiB tmpfs over the folder, given to it as $0, then execs the command; the
        // mount exists only in that namespace, so outside it the folder stays an empty directory.
        const auto inSmallFolder = [&](const QStringList& command) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TARNEL_BACKUP_FOLDER"), folder);
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("unshare"),
                    ownNamespace
                        + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                      QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$0\" && exec \"$@\""), folder}
                        + command);
            p.waitForFinished(120000);
            // -1 stands for a crash, so a crash never reads as success; the error output is
            // returned beside the code.
            return std::pair{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                             QString::fromLocal8Bit(p.readAllStandardError())};
        };
        // Probing with true shows whether this machine allows the namespace and the mount at all.
        if (inSmallFolder({QStringLiteral("true")}).first != 0)
            QSKIP("no mount namespace for a small file system on this machine");

        testing::loadSample();
        const QStringList before = testing::databaseDigest(kDatabases);
        const auto [exitCode, standardError] =
            inSmallFolder({QStringLiteral(PROGRAM_DIR "/schema-upgrade"), QStringLiteral("--unattended")});
        QCOMPARE(exitCode, 1);
        // A number followed by bytes or a binary unit; arg() puts it in place of every %2, so each
        // of the five sizes in the message must match it.
        const QString size = QStringLiteral("[0-9.]+ (bytes|[KMGT]iB)");
        const QRegularExpression message(
            QStringLiteral("Not enough free space for the backup in %1: %2 free, the databases hold %2 \\(baza %2, "
                           "baza1 %2, test %2\\); free some space or name another folder with backup-folder "
                           "\\(TARNEL_BACKUP_FOLDER\\); nothing was changed")
                .arg(QRegularExpression::escape(folder), size));
        QVERIFY2(message.match(standardError).hasMatch(), qPrintable(standardError));
        QCOMPARE(testing::databaseDigest(kDatabases), before);
    }

    // The password reaches the dump client through an option file that only
    // the user can read, and is removed afterwards; it is never an argument.
    void passwordIsNeverOnTheCommandLine()
    {
        QTemporaryDir dir;
        const QString args = dir.filePath(QStringLiteral("arguments"));
        const QString mode = dir.filePath(QStringLiteral("mode"));
        const QString optionFile = dir.filePath(QStringLiteral("option-file"));
        // Appends each argument on a line of its own, takes the path after --defaults-file= from
        // the first, records that file's octal mode and its path, then runs the real dump.
        const QString recorder = standIn(dir, QStringLiteral("recording-dump"),
                                         QStringLiteral("for a; do echo \"$a\"; done >> '%1'\n"
                                                        "f=\"${1#--defaults-file=}\"\n"
                                                        "stat -c %a \"$f\" >> '%2'\n"
                                                        "echo \"$f\" >> '%3'\n"
                                                        "exec mariadb-dump \"$@\"\n")
                                             .arg(args, mode, optionFile)
                                             .toUtf8());
        testing::loadSample();
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")},
                                with(QStringLiteral("TARNEL_DUMP_PROGRAM"), recorder));
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        QCOMPARE(backupFiles().size(), 3);

        const auto lines = [](const QString& path) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return QStringList();
            // A missing file gives an empty list; empty lines are dropped.
            return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        const QString password = db::Settings::connection(QStringLiteral("baza")).password;
        // An empty password would make the argument check below pass without proving anything.
        QVERIFY(!password.isEmpty());
        const QStringList arguments = lines(args);
        // The option file is the first argument, as the client requires.
        QVERIFY(arguments.first().startsWith(QStringLiteral("--defaults-file=")));
        for (const QString& a : arguments)
            QVERIFY2(!a.contains(password), qPrintable(a));
        // One mode line per dump, each 600: read and write for the owner alone.
        QCOMPARE(lines(mode), QStringList(3, QStringLiteral("600")));
        // Every option file is gone once the run has ended.
        for (const QString& f : lines(optionFile))
            QVERIFY2(!QFile::exists(f), qPrintable(f));
    }

    // --no-backup and backup=no skip the backup, and the account says so.
    void backupSwitchedOff_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("line");
        // With the switch there is no variable; the other row sets TARNEL_BACKUP to no instead.
        QTest::newRow("--no-backup") << QStringList{QStringLiteral("--no-backup")} << QString()
                                     << QStringLiteral("schema-upgrade: backup: none (--no-backup)");
        QTest::newRow("backup=no") << QStringList() << QStringLiteral("TARNEL_BACKUP")
                                   << QStringLiteral("schema-upgrade: backup: none (TARNEL_BACKUP=no)");
    }

    void backupSwitchedOff()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, variable);
        QFETCH(QString, line);
        testing::loadSample();
        const QProcessEnvironment env =
            variable.isEmpty() ? QProcessEnvironment() : with(variable, QStringLiteral("no"));
        const testing::ProgramRun run = testing::runProgram(
            QStringLiteral("schema-upgrade"), arguments + QStringList{QStringLiteral("--unattended")}, env);
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        // The line must be the output's very first line, ahead of anything the upgrade prints.
        QVERIFY2(run.standardOutput.startsWith(line + QLatin1Char('\n')), qPrintable(run.standardOutput));
        QCOMPARE(backupFiles(), QStringList());
    }
};

// The moc output is included because the Q_OBJECT test class is declared in this file.
QTEST_MAIN(BackupTest)
#include "test_backup.moc"
