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
#include <QTemporaryDir>
#include <QTest>

class SettingsTest : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QString err;
    };

    QTemporaryDir dir;

    // scripts/settings KEY with `ini` as the settings file beside the reader.
    Run settings(const QByteArray& ini, const QString& key, const QMap<QString, QString>& environment = {},
                 QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner)
    {
        const QString path = dir.filePath(QStringLiteral("tarnel.ini"));
        QFile::remove(path);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        file.setPermissions(mode);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"TARNEL_DB_HOST", "TARNEL_DB_PORT", "TARNEL_DB_USER", "TARNEL_DB_PASSWORD"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("TARNEL_PROGRAM_DIR"), dir.path());
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SOURCE_DIR "/scripts/settings"), {key});
        p.waitForFinished();
        Run run;
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = p.readAllStandardOutput();
        run.err = QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QFile::copy(QStringLiteral(PROGRAM_DIR "/tarnel-settings"),
                            dir.filePath(QStringLiteral("tarnel-settings"))));
    }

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
        const QByteArray text =
            "; a comment\n# another=one\n[other]\npassword=elsewhere\n[database]\nhost=h\n" + line + "\n";
        const db::SettingsFile file = db::SettingsFile::parse(text);
        QCOMPARE(file.value(QStringLiteral("database"), QStringLiteral("password")), std::optional<QString>(password));
        QCOMPARE(file.value(QStringLiteral("other"), QStringLiteral("password")),
                 std::optional<QString>(QStringLiteral("elsewhere")));
        QCOMPARE(file.value(QStringLiteral("database"), QStringLiteral("user")).has_value(), line.contains("user="));

        // The scripts get the same bytes from the programs' reader.
        const Run run = settings(text, QStringLiteral("password"));
        if (password.isEmpty()) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(QStringLiteral("No database password is configured")), qPrintable(run.err));
        } else {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, password.toUtf8() + '\n');
        }
    }

    void aValueThatIsNotUtf8IsRefusedByKey()
    {
        QVERIFY_THROWS_EXCEPTION(db::Error, db::SettingsFile::parse("[database]\npassword=\xe8\xe0\n"));
    }

    void portsAreCheckedWherevertheyComeFrom_data()
    {
        QTest::addColumn<QString>("filePort");
        QTest::addColumn<QString>("environmentPort");
        QTest::addColumn<QString>("result"); // the port, or the error's tail
        const QString fromFile = QStringLiteral("is not a number from 1 to 65535: port=");
        const QString fromEnvironment =
            QStringLiteral("in the environment is not a number from 1 to 65535: TARNEL_DB_PORT=");
        QTest::newRow("file") << "3307"
                              << ""
                              << "3307";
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
        QTest::newRow("empty variable") << "3307"
                                        << ""
                                        << "3307";
        QTest::newRow("empty in file") << ""
                                       << ""
                                       << "3306";
        QTest::newRow("zero") << "0"
                              << "" << fromFile + "0";
        QTest::newRow("too high") << "65536"
                                  << "" << fromFile + "65536";
        QTest::newRow("would wrap") << "4294970602"
                                    << "" << fromFile + "4294970602";
        QTest::newRow("huge") << "99999999999999999999999"
                              << "" << fromFile + "99999999999999999999999";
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
        if (result.front().isDigit()) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, result.toUtf8() + '\n');
            return;
        }
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.trimmed().endsWith(result), qPrintable(run.err));
        if (result.contains(QStringLiteral("port=")))
            QVERIFY2(run.err.contains(dir.filePath(QStringLiteral("tarnel.ini"))), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("secret")), qPrintable(run.err));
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
        const Run empty = settings(ini, key, {{variable, QString()}});
        QCOMPARE(empty.exitCode, 0);
        QCOMPARE(empty.out, expected + '\n');
        const Run set = settings(ini, key, {{variable, QStringLiteral("4000")}});
        QCOMPARE(set.out, QByteArray("4000\n"));
    }

    void aFileOthersCanReadIsNamedWithItsFix_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("who"); // empty: no warning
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
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("secret\n"));
        if (who.isEmpty()) {
            QCOMPARE(run.err, QString());
            return;
        }
        const QString path = dir.filePath(QStringLiteral("tarnel.ini"));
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
        for (const auto& [path, exists] : {std::pair{beside, besideExists}, std::pair{system, systemExists}}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (exists)
                QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        }
        QCOMPARE(db::Settings::settingsFileAmong({beside, system}), chosen == "beside" ? beside : system);
    }

    void theBuildWritesTheSettingsFileForItsOwnerOnly()
    {
        QCOMPARE(QFile::permissions(QStringLiteral(PROGRAM_DIR "/tarnel.ini"))
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
