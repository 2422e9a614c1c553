// The settings file as the programs and the scripts read it: the reader
// alone, then the whole lookup through scripts/settings (which runs the
// programs' own reader) on a copy of it beside its own settings file.
#include "dbaccess/error.h"
#include "dbaccess/settings.h"
#include "dbaccess/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Each run writes tarnel.ini into dir beside a copy of the reader. It then starts scripts/settings
// with TARNEL_PROGRAM_DIR pointing at dir and XDG_CONFIG_HOME at configHome, so no real user file
// is read. cleanup removes the user's file after every test so it cannot reach the next one.
class SettingsTest : public QObject {
    Q_OBJECT

    struct Run {
        // Stays -1 when the process does not end normally, for example on a crash, so it never
        // passes for a real exit code.
        int exitCode = -1;
        // Raw bytes, compared exactly, newline included.
        QByteArray out;
        QString err;
    };

    // Holds the reader copy and the tarnel.ini beside it; runs find it through TARNEL_PROGRAM_DIR.
    QTemporaryDir dir;
    // The user configuration folder of the runs (XDG_CONFIG_HOME): the user's
    // own settings file is tarnel/tarnel.ini in it.
    QTemporaryDir configHome;

    // Who runs the reader: this process's user, or one who may not read the
    // files this process writes.
    enum class As { Self, OtherUser };

    static void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions mode)
    {
        QFile::remove(path);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        file.setPermissions(mode);
    }

    // The user's own settings file under configHome; only some tests create it.
    QString userFilePath() const { return configHome.filePath(QStringLiteral("tarnel/tarnel.ini")); }

    // scripts/settings KEY with `ini` as the settings file beside the reader.
    Run settings(const QByteArray& ini, const QString& key, const QMap<QString, QString>& environment = {},
                 QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner, As as = As::Self)
    {
        // The file beside the reader is rewritten with the given mode on every call.
        writeFile(dir.filePath(QStringLiteral("tarnel.ini")), ini, mode);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Variables from the test runner's environment are removed so they cannot override the
        // file. The run's own are inserted afterwards, an empty value included, which the
        // empty-variable tests rely on.
        for (const char* name :
             {"TARNEL_DB_HOST", "TARNEL_DB_PORT", "TARNEL_DB_USER", "TARNEL_DB_PASSWORD", "TARNEL_LOCK_WAIT_TIMEOUT"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("TARNEL_PROGRAM_DIR"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        QProcess p;
        p.setProcessEnvironment(env);
        const QString script = QStringLiteral(SOURCE_DIR "/scripts/settings");
        // Only as root can the reader be started as user 65534. Otherwise it runs as this user.
        // --clear-groups drops root's extra groups so group bits grant nothing.
        if (as == As::OtherUser && ::geteuid() == 0)
            p.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=%1").arg(kOtherUser), QStringLiteral("--regid=%1").arg(kOtherUser),
                     QStringLiteral("--clear-groups"), QStringLiteral("--"), script, key});
        else
            p.start(script, {key});
        p.waitForFinished();
        Run run;
        // A crash or kill is reported as -1 rather than as whatever exit code QProcess holds.
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = p.readAllStandardOutput();
        run.err = QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }

    // "nobody": a user without a right to the files root writes.
    static constexpr int kOtherUser = 65534;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid() && configHome.isValid());
        // PROGRAM_DIR and SOURCE_DIR come from the build, so the reader under test is the one just
        // built.
        QVERIFY(QFile::copy(QStringLiteral(PROGRAM_DIR "/tarnel-settings"),
                            dir.filePath(QStringLiteral("tarnel-settings"))));
        // Another user runs the reader in some cases: the folders and the
        // reader are open to every user, the settings files are not.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
        // The folders and the reader get mode 0755 so user 65534 can enter the folders and run the
        // reader.
        for (const QString& path : {dir.path(), configHome.path(), dir.filePath(QStringLiteral("tarnel-settings"))})
            QVERIFY(QFile::setPermissions(path, open));
        // The tarnel folder is made once; cleanup removes only the file in it.
        QVERIFY(QDir(configHome.path()).mkpath(QStringLiteral("tarnel")));
        QVERIFY(QFile::setPermissions(configHome.filePath(QStringLiteral("tarnel")), open));
    }

    void cleanup() { QFile::remove(userFilePath()); }

    // The value is everything after the first '=' up to the end of the line. Quotes, ';', '#' and
    // trailing spaces are kept. Around the key, spaces are dropped and letter case is ignored, the
    // CR of a CRLF ending is dropped, and the first of two equal keys wins.
    void aValueIsTheRestOfItsLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("password");
        QTest::newRow("comma") << QByteArray("password=Ab1,Cd2") << "Ab1,Cd2";
        QTest::newRow("semicolon") << QByteArray("password=Ab1;Cd2") << "Ab1;Cd2";
        QTest::newRow("backslash") << QByteArray("password=Ab1\\Cd2") << "Ab1\\Cd2";
        QTest::newRow("equals sign") << QByteArray("password=a=b==") << "a=b==";
        QTest::newRow("double quotes") << QByteArray("password=\"Ab1 Cd2\"") << "\"Ab1 Cd2\"";
        QTest::newRow("single quote") << QByteArray("password=it's") << "it's";
        QTest::newRow("hash") << QByteArray("password=#1 ;x") << "#1 ;x";
        QTest::newRow("spaces kept") << QByteArray("password= Ab1 Cd2  ") << " Ab1 Cd2  ";
        QTest::newRow("spaces around the key") << QByteArray("  password =x") << "x";
        QTest::newRow("letter case of the key") << QByteArray("Password=x") << "x";
        QTest::newRow("CR LF line end") << QByteArray("password=Ab1\r\nuser=u") << "Ab1";
        QTest::newRow("Cyrillic") << QByteArray("password=Лозинка1") << "Лозинка1";
        QTest::newRow("first line holds") << QByteArray("password=one\npassword=two") << "one";
        QTest::newRow("empty") << QByteArray("password=") << "";
    }

    void aValueIsTheRestOfItsLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, password);
        // The surrounding lines check that ';' and '#' lines are comments and that [other]'s
        // password stays in its own section.
        const QByteArray text =
            "; a comment\n# another=one\n[other]\npassword=elsewhere\n[database]\nhost=h\n" + line + "\n";
        const db::SettingsFile file = db::SettingsFile::parse(text);
        QCOMPARE(file.value(QStringLiteral("database"), QStringLiteral("password")), std::optional<QString>(password));
        QCOMPARE(file.value(QStringLiteral("other"), QStringLiteral("password")),
                 std::optional<QString>(QStringLiteral("elsewhere")));
        // Only the CRLF row has a user line after the password.
        QCOMPARE(file.value(QStringLiteral("database"), QStringLiteral("user")).has_value(), line.contains("user="));

        // The scripts get the same bytes from the programs' reader.
        const Run run = settings(text, QStringLiteral("password"));
        // An empty password is not printed as an empty line; the script fails with exit code 1 and
        // says none is configured.
        if (password.isEmpty()) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(QStringLiteral("No database password is configured")), qPrintable(run.err));
        } else {
            QCOMPARE(run.exitCode, 0);
            // The script prints the value as UTF-8 followed by a newline, Cyrillic included.
            QCOMPARE(run.out, password.toUtf8() + '\n');
        }
    }

    void aValueThatIsNotUtf8IsRefusedByKey()
    {
        // 0xE8 opens a three-byte UTF-8 sequence that 0xE0 cannot continue, so parse throws
        // instead of replacing characters.
        QVERIFY_THROWS_EXCEPTION(db::Error, db::SettingsFile::parse("[database]\npassword=\xe8\xe0\n"));
    }

    void portsAreCheckedWherevertheyComeFrom_data()
    {
        QTest::addColumn<QString>("filePort");
        QTest::addColumn<QString>("environmentPort");
        // Rows whose result begins with a digit expect success; the others hold the end of the
        // error.
        QTest::addColumn<QString>("result"); // the port, or the error's tail
        const QString fromFile = QStringLiteral("is not a number from 1 to 65535: port=");
        const QString fromEnvironment =
            QStringLiteral("in the environment is not a number from 1 to 65535: TARNEL_DB_PORT=");
        QTest::newRow("file") << "3307"
                              << ""
                              << "3307";
        // A leading zero is accepted, and the number is printed without it.
        QTest::newRow("leading zero") << "03307"
                                      << ""
                                      << "3307";
        QTest::newRow("highest") << "65535"
                                 << ""
                                 << "65535";
        QTest::newRow("lowest") << "1"
                                << ""
                                << "1";
        QTest::newRow("environment over file") << "3307"
                                               << "3308"
                                               << "3308";
        // A variable set to the empty string counts as not set, so the file's 3307 holds.
        QTest::newRow("empty variable") << "3307"
                                        << ""
                                        << "3307";
        // An empty port= falls back to 3306.
        QTest::newRow("empty in file") << ""
                                       << ""
                                       << "3306";
        QTest::newRow("zero") << "0"
                              << "" << fromFile + "0";
        QTest::newRow("too high") << "65536"
                                  << "" << fromFile + "65536";
        // 4294970602 is 2^32 + 3306, so a reader that wrapped at 32 bits would see 3306; it must
        // be refused instead.
        QTest::newRow("would wrap") << "4294970602"
                                    << "" << fromFile + "4294970602";
        QTest::newRow("huge") << "99999999999999999999999"
                              << "" << fromFile + "99999999999999999999999";
        // A sign, a space or a letter makes the value refused; only digits pass.
        QTest::newRow("sign") << "+3306"
                              << "" << fromFile + "+3306";
        QTest::newRow("negative") << "-1"
                                  << "" << fromFile + "-1";
        QTest::newRow("space") << " 3306"
                               << "" << fromFile + " 3306";
        QTest::newRow("letters") << "33o6"
                                 << "" << fromFile + "33o6";
        QTest::newRow("bad variable") << "3307"
                                      << "0x10" << fromEnvironment + "0x10";
        // The file's value is checked even though the environment gives a valid port, and the
        // error is about the file.
        QTest::newRow("bad variable, bad file") << "x"
                                                << "3308" << fromFile + "x";
    }

    void portsAreCheckedWherevertheyComeFrom()
    {
        QFETCH(QString, filePort);
        QFETCH(QString, environmentPort);
        QFETCH(QString, result);
        const QByteArray ini = "[database]\nport=" + filePort.toUtf8() + "\npassword=secret\n";
        const Run run = settings(ini, QStringLiteral("port"), {{QStringLiteral("TARNEL_DB_PORT"), environmentPort}});
        // result is never empty in these rows, so front() is valid.
        if (result.front().isDigit()) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, result.toUtf8() + '\n');
            return;
        }
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.trimmed().endsWith(result), qPrintable(run.err));
        // File errors name the settings file, and no error may show the password.
        if (result.contains(QStringLiteral("port=")))
            QVERIFY2(run.err.contains(dir.filePath(QStringLiteral("tarnel.ini"))), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("secret")), qPrintable(run.err));
    }

    // The lock wait has the port's checks, and its own range: the server
    // takes one second to one year.
    void lockWaitTimeoutIsCheckedWhereverItComesFrom_data()
    {
        // 31536000 seconds is 365 × 86400, one year; with nothing set the default is 60.
        QTest::addColumn<QString>("fileValue");
        QTest::addColumn<QString>("environmentValue");
        QTest::addColumn<QString>("result"); // the seconds, or the error's tail
        const QString range = QStringLiteral("is not a number of seconds from 1 to 31536000: ");
        QTest::newRow("default") << ""
                                 << ""
                                 << "60";
        QTest::newRow("file") << "5"
                              << ""
                              << "5";
        QTest::newRow("environment over file") << "5"
                                               << "7"
                                               << "7";
        QTest::newRow("a year") << "31536000"
                                << ""
                                << "31536000";
        QTest::newRow("zero") << "0"
                              << "" << range + "lock-wait-timeout=0";
        QTest::newRow("over a year") << "31536001"
                                     << "" << range + "lock-wait-timeout=31536001";
        // A unit suffix makes the value refused; it must be bare seconds.
        QTest::newRow("unit") << "60s"
                              << "" << range + "lock-wait-timeout=60s";
        // An error from the environment names the variable instead of the file key.
        QTest::newRow("bad variable") << "5"
                                      << "-1" << range + "TARNEL_LOCK_WAIT_TIMEOUT=-1";
    }

    void lockWaitTimeoutIsCheckedWhereverItComesFrom()
    {
        QFETCH(QString, fileValue);
        QFETCH(QString, environmentValue);
        QFETCH(QString, result);
        const QByteArray ini = "[database]\nlock-wait-timeout=" + fileValue.toUtf8() + "\npassword=secret\n";
        const Run run = settings(ini, QStringLiteral("lock-wait-timeout"),
                                 {{QStringLiteral("TARNEL_LOCK_WAIT_TIMEOUT"), environmentValue}});
        if (result.front().isDigit()) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, result.toUtf8() + '\n');
            return;
        }
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.trimmed().endsWith(result), qPrintable(run.err));
    }

    void anEmptyVariableCountsAsNotSet_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("host") << "host"
                              << "TARNEL_DB_HOST" << QByteArray("db.example");
        QTest::newRow("port") << "port"
                              << "TARNEL_DB_PORT" << QByteArray("3310");
        QTest::newRow("user") << "user"
                              << "TARNEL_DB_USER" << QByteArray("admin");
        QTest::newRow("password") << "password"
                                  << "TARNEL_DB_PASSWORD" << QByteArray("from file");
    }

    void anEmptyVariableCountsAsNotSet()
    {
        QFETCH(QString, key);
        QFETCH(QString, variable);
        QFETCH(QByteArray, expected);
        const QByteArray ini = "[database]\nhost=db.example\nport=3310\nuser=admin\npassword=from file\n";
        // The variable is present but empty, so the file's value is printed.
        const Run empty = settings(ini, key, {{variable, QString()}});
        QCOMPARE(empty.exitCode, 0);
        QCOMPARE(empty.out, expected + '\n');
        // A non-empty "4000" overrides the file for every key; it also passes the port's check.
        const Run set = settings(ini, key, {{variable, QStringLiteral("4000")}});
        QCOMPARE(set.out, QByteArray("4000\n"));
    }

    void aFileOthersCanReadIsNamedWithItsFix_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("who"); // empty: no warning
        // Only read bits for group or others trigger the warning; the row's who is the phrase
        // naming them.
        QTest::newRow("owner only") << int(QFile::ReadOwner | QFile::WriteOwner) << "";
        QTest::newRow("group") << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup) << "its group";
        QTest::newRow("everyone") << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)
                                  << "every user";
    }

    void aFileOthersCanReadIsNamedWithItsFix()
    {
        QFETCH(int, mode);
        QFETCH(QString, who);
        const Run run =
            settings("[database]\npassword=secret\n", QStringLiteral("password"), {}, QFile::Permissions(mode));
        // A readable-by-others file still gives the password; the warning goes to stderr only.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("secret\n"));
        if (who.isEmpty()) {
            QCOMPARE(run.err, QString());
            return;
        }
        const QString path = dir.filePath(QStringLiteral("tarnel.ini"));
        // The warning is exactly one line, ends with the chmod command for that file and never
        // shows the password.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(run.err.contains(path + QStringLiteral(" holds a database password and can be read by ") + who),
                 qPrintable(run.err));
        QVERIFY2(run.err.trimmed().endsWith(QStringLiteral("chmod 600 ") + path), qPrintable(run.err));
        QVERIFY(!run.err.contains(QStringLiteral("secret")));
    }

    // Beside the programs first, then the system-wide file; with neither,
    // the system-wide one is the file a message names.
    void theFirstSettingsFileFoundHolds_data()
    {
        QTest::addColumn<bool>("besideExists");
        QTest::addColumn<bool>("systemExists");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("both") << true << true << "beside";
        QTest::newRow("beside only") << true << false << "beside";
        QTest::newRow("system only") << false << true << "system";
        QTest::newRow("neither") << false << false << "system";
    }
    void theFirstSettingsFileFoundHolds()
    {
        QFETCH(bool, besideExists);
        QFETCH(bool, systemExists);
        QFETCH(QString, chosen);
        QTemporaryDir places;
        const QString beside = places.filePath(QStringLiteral("bin/tarnel.ini"));
        const QString system = places.filePath(QStringLiteral("etc/tarnel/tarnel.ini"));
        // Both folders are always made, so only whether each file exists varies. An empty file is
        // enough, since settingsFileAmong is expected to pick by existence.
        for (const auto& [path, exists] : {std::pair{beside, besideExists}, std::pair{system, systemExists}}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (exists)
                QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        }
        // For this two-entry list, "neither" expects the second, system-wide path.
        QCOMPARE(db::Settings::settingsFileAmong({beside, system}), chosen == "beside" ? beside : system);
    }

    // The packaged file is root's, mode 0600: every other user gets
    // "Permission denied" from it. When the environment or the user's own
    // file gives the password, the file is skipped with a warning; when
    // nothing does, the error names it.
    void aFileThatCannotBeReadIsSkippedWhenOthersGiveThePassword_data()
    {
        QTest::addColumn<QString>("variable");    // TARNEL_DB_PASSWORD; empty: not set
        QTest::addColumn<QByteArray>("userFile"); // empty: none
        QTest::addColumn<QByteArray>("password"); // empty: the run fails
        QTest::newRow("environment") << "from environment" << QByteArray() << QByteArray("from environment");
        QTest::newRow("the user's own file")
            << "" << QByteArray("[database]\npassword=from user file\n") << QByteArray("from user file");
        QTest::newRow("the user's own file without a password")
            << "" << QByteArray("[database]\nuser=someone\n") << QByteArray();
        QTest::newRow("nothing else") << "" << QByteArray() << QByteArray();
    }
    void aFileThatCannotBeReadIsSkippedWhenOthersGiveThePassword()
    {
        QFETCH(QString, variable);
        QFETCH(QByteArray, userFile);
        QFETCH(QByteArray, password);
        // Root reads any file, so without setpriv to run as another user there is no refusal to
        // test.
        if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root without setpriv: no user here is refused a file");
        if (!userFile.isEmpty()) {
            // Written as root, the file is handed to user 65534 so that user can read its own 0600
            // file.
            writeFile(userFilePath(), userFile, QFile::ReadOwner | QFile::WriteOwner);
            if (::geteuid() == 0)
                QCOMPARE(::chown(QFile::encodeName(userFilePath()).constData(), kOtherUser, kOtherUser), 0);
        }
        // Root's, 0600, as the package installs it; without root, no one's.
        const QFile::Permissions mode = ::geteuid() == 0 ? QFile::ReadOwner | QFile::WriteOwner : QFile::Permissions();
        // An empty variable column means TARNEL_DB_PASSWORD is left unset rather than set to
        // empty.
        QMap<QString, QString> environment;
        if (!variable.isEmpty())
            environment.insert(QStringLiteral("TARNEL_DB_PASSWORD"), variable);
        const Run run =
            settings("[database]\npassword=secret\n", QStringLiteral("password"), environment, mode, As::OtherUser);
        const QString cannotRead =
            QStringLiteral("Cannot read the settings file %1: Permission denied").arg(dir.filePath("tarnel.ini"));
        // The run fails when nothing else gives a password, including a user file that has only a
        // user line. stderr is exactly one prefixed line naming the unreadable file.
        if (password.isEmpty()) {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err, QStringLiteral("tarnel-settings: ") + cannotRead + QLatin1Char('\n'));
        } else {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, password + '\n');
            // When the password comes from elsewhere, the only output on stderr is this one
            // warning line.
            QCOMPARE(run.err,
                     QStringLiteral("Warning: ") + cannotRead
                         + QStringLiteral("; the file is skipped, the other settings give what is needed\n"));
        }
    }

    // Beside the programs, then the user's own file, then the system-wide
    // one; the first that exists holds, and the environment overrides it.
    void theUsersOwnFileComesBetweenTheProgramsAndTheSystem_data()
    {
        QTest::addColumn<bool>("besideGivesIt");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QByteArray>("user");
        QTest::newRow("beside the programs first") << true << "" << QByteArray("beside");
        QTest::newRow("the user's own next") << false << "" << QByteArray("own");
        QTest::newRow("the environment over it") << false << "env" << QByteArray("env");
    }
    void theUsersOwnFileComesBetweenTheProgramsAndTheSystem()
    {
        QFETCH(bool, besideGivesIt);
        QFETCH(QString, variable);
        QFETCH(QByteArray, user);
        // The user's file gives user=own; the other rows decide whether a file beside the reader
        // or the environment wins over it.
        writeFile(userFilePath(), "[database]\nuser=own\npassword=x\n", QFile::ReadOwner | QFile::WriteOwner);
        QMap<QString, QString> environment;
        if (!variable.isEmpty())
            environment.insert(QStringLiteral("TARNEL_DB_USER"), variable);
        if (besideGivesIt) {
            // settings() always writes the file beside the reader, so it serves only the row where
            // that file should win.
            const Run run = settings("[database]\nuser=beside\npassword=x\n", QStringLiteral("user"), environment);
            QCOMPARE(run.out, user + '\n');
            return;
        }
        // No file beside the reader.
        QFile::remove(dir.filePath(QStringLiteral("tarnel.ini")));
        // Built by hand because settings() would write the beside file back. Unlike settings(),
        // only TARNEL_DB_USER is removed from the runner's environment.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TARNEL_DB_USER"));
        env.insert(QStringLiteral("TARNEL_PROGRAM_DIR"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SOURCE_DIR "/scripts/settings"), {QStringLiteral("user")});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.readAllStandardOutput(), user + '\n');

        // The order, with the folder the platform gives for the user.
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        // settingsFileCandidates runs in this process and reads XDG_CONFIG_HOME, so the variable
        // is set to configHome for the call and restored right after.
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        const QStringList candidates = db::Settings::settingsFileCandidates();
        qputenv("XDG_CONFIG_HOME", before);
        // mid(1) drops the first candidate, the path beside the programs. The user's file comes
        // before /etc, so a real system file on this machine does not change the earlier run's
        // result.
        QCOMPARE(candidates.mid(1), (QStringList{userFilePath(), QStringLiteral("/etc/tarnel/tarnel.ini")}));
    }

    // A port written into the host would reach the client library as part
    // of a host name; the message says where the port belongs. An IPv6
    // address is a host.
    void aHostWithAPortIsRefusedWithWhereThePortGoes_data()
    {
        QTest::addColumn<QString>("fileHost");
        QTest::addColumn<QString>("variable");
        // Rows whose result starts with "The host" expect a failure; the rest expect the host
        // printed as given.
        QTest::addColumn<QString>("result"); // the host, or the error's start
        QTest::newRow("environment") << ""
                                     << "127.0.0.1:35001"
                                     << "The host from TARNEL_DB_HOST is 127.0.0.1:35001, with a port: the port goes "
                                        "into the setting port";
        QTest::newRow("file") << "db.example:3306"
                              << ""
                              << "The host from the settings file " + dir.filePath("tarnel.ini")
                + " is db.example:3306, with a port";
        // A bracketed address with a port is refused. A bare IPv6 address is accepted as a host
        // although it contains colons.
        QTest::newRow("bracketed IPv6 with a port") << ""
                                                    << "[::1]:3306"
                                                    << "The host from TARNEL_DB_HOST is [::1]:3306, with a port";
        QTest::newRow("IPv6 address") << ""
                                      << "::1"
                                      << "::1";
        QTest::newRow("full IPv6 address") << "fe80::1:2"
                                           << ""
                                           << "fe80::1:2";
        QTest::newRow("name") << "db.example"
                              << ""
                              << "db.example";
    }
    void aHostWithAPortIsRefusedWithWhereThePortGoes()
    {
        QFETCH(QString, fileHost);
        QFETCH(QString, variable);
        QFETCH(QString, result);
        // For environment rows the file's host= is empty; for file rows the variable is empty,
        // which counts as not set.
        const Run run = settings("[database]\nhost=" + fileHost.toUtf8() + "\npassword=secret\n",
                                 QStringLiteral("host"), {{QStringLiteral("TARNEL_DB_HOST"), variable}});
        if (!result.startsWith(QLatin1String("The host"))) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, result.toUtf8() + '\n');
            return;
        }
        QCOMPARE(run.exitCode, 1);
        // The error starts with the reader's name and goes on to say where a port belongs.
        QVERIFY2(run.err.startsWith(QStringLiteral("tarnel-settings: ") + result), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("(TARNEL_DB_PORT, or port= in the settings file)")),
                 qPrintable(run.err));
    }

    // The tarnel.ini the build writes beside the programs must have no group or other read or
    // write bit.
    void theBuildWritesTheSettingsFileForItsOwnerOnly()
    {
        QCOMPARE(QFile::permissions(QStringLiteral(PROGRAM_DIR "/tarnel.ini"))
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
