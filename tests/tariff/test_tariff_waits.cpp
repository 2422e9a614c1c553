// The tariff programs when tarifi is held by another session or the server
// goes silent: the wait is bounded, a signal stops the statement before the
// program ends, a silent server is noticed, and the next start finishes.
#include "support/testserver.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

const QStringList companyDatabases{QStringLiteral("baza"), QStringLiteral("baza1")};

QStringList digestAfter(const QStringList& programs)
{
    testing::loadSample();
    for (const QString& program : programs) {
        const testing::ProgramRun run = testing::runProgram(program, {QStringLiteral("--unattended")});
        if (run.exitCode != 0)
            qFatal("%s failed: %s", qPrintable(program), qPrintable(run.standardError));
    }
    return testing::databaseDigest(companyDatabases);
}

// Another session's LOCK TABLES tarifi WRITE on baza, until it dies.
struct TarifiLocked {
    std::unique_ptr<db::Connection> session = testing::connect();
    QString id = testing::scalar(*session, QStringLiteral("SELECT CONNECTION_ID()"));
    TarifiLocked() { session->execute(QStringLiteral("LOCK TABLES tarifi WRITE")); }
    void release() { session->execute(QStringLiteral("UNLOCK TABLES")); }
};

} // namespace

class TariffWaitsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testing::useSandboxServer(); }

    // A run and a plan alike wait the given seconds, then name the session
    // holding tarifi; the plan has changed nothing, and the next start of the
    // run does the whole update.
    void aLockedTarifiEndsRunAndPlanNamingItsHolder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Without the backup: its dump client waits for tarifi on its own terms.
        QTest::newRow("run") << QStringList{QStringLiteral("--unattended"), QStringLiteral("--no-backup")};
        QTest::newRow("plan") << QStringList{QStringLiteral("--plan")};
    }
    void aLockedTarifiEndsRunAndPlanNamingItsHolder()
    {
        QFETCH(QStringList, arguments);
        static const QStringList updated = digestAfter({QStringLiteral("tariff-remap")});
        testing::loadSample();
        const QStringList before = testing::databaseDigest(companyDatabases);
        TarifiLocked lock;
        QElapsedTimer clock;
        clock.start();
        const testing::ProgramRun run = testing::runProgram(
            QStringLiteral("tariff-remap"), arguments + QStringList{QStringLiteral("--lock-wait-timeout=2")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        const QString message = testing::folded(run.standardError);
        qInfo().noquote() << message;
        QVERIFY2(message.contains(
                     QStringLiteral("Table tarifi is in use by another session: connection %1, root@").arg(lock.id)),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("error 1205")), qPrintable(message));
        lock.release();
        if (arguments.contains(QStringLiteral("--plan")))
            QCOMPARE(testing::databaseDigest(companyDatabases), before);

        const testing::ProgramRun again =
            testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
        QVERIFY2(again.exitCode == 0, qPrintable(again.standardError));
        QCOMPARE(testing::databaseDigest(companyDatabases), updated);
    }

    // Ctrl+C in a script while tariff-revise waits for tarifi: the statement
    // is stopped on the server, the program ends with 130, and the next start
    // finishes the revision.
    void ctrlCStopsTheStatementBeforeTheProgramEnds()
    {
        const QStringList revised = digestAfter({QStringLiteral("tariff-remap"), QStringLiteral("tariff-revise")});
        digestAfter({QStringLiteral("tariff-remap")});
        TarifiLocked lock;
        const std::unique_ptr<QProcess> p = testing::startProgram(
            QStringLiteral("tariff-revise"), {QStringLiteral("--unattended"), QStringLiteral("--no-backup")});
        QVERIFY(testing::waitForLockWait(QString()));
        ::kill(static_cast<pid_t>(p->processId()), SIGINT);
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        const QString message = QString::fromLocal8Bit(p->readAllStandardError());
        QCOMPARE(p->exitCode(), 130);
        QVERIFY2(message.contains(QStringLiteral("stopped")), qPrintable(message));
        QVERIFY(!testing::waitForLockWait(QString(), 0));

        lock.release();
        const testing::ProgramRun again =
            testing::runProgram(QStringLiteral("tariff-revise"), {QStringLiteral("--unattended")});
        QVERIFY2(again.exitCode == 0, qPrintable(again.standardError));
        QCOMPARE(testing::databaseDigest(companyDatabases), revised);
    }

    // The network drops in the middle of a run, without a word: the program
    // notices within a minute and ends with 1; its session on the server,
    // cut off from it, ends within its short idle limit and lets go of the
    // maintenance lock, and the next start finishes the work.
    void aServerThatGoesSilentIsNoticed()
    {
        const QStringList updated = digestAfter({QStringLiteral("tariff-remap")});
        testing::loadSample();
        std::unique_ptr<db::Connection> observer = testing::connect();
        testing::ProgramRun run;
        {
            testing::SilentRelay relay("tarifa2022");
            QProcessEnvironment env;
            env.insert(QStringLiteral("TARNEL_DB_PORT"), QString::number(relay.port()));
            QElapsedTimer clock;
            clock.start();
            run = testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")}, env);
            QVERIFY(relay.silent());
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
            qInfo().noquote() << testing::folded(run.standardError);
            QVERIFY2(run.standardError.contains(QStringLiteral("the network may have dropped")),
                     qPrintable(run.standardError));
            // The relay keeps the server's side open: only the idle limit ends it.
            QElapsedTimer sinceEnd;
            sinceEnd.start();
            const QString isFree = QStringLiteral("SELECT IS_FREE_LOCK('tarnel_maintenance')");
            while (testing::scalar(*observer, isFree) != QLatin1String("1") && sinceEnd.elapsed() < 200000)
                QThread::msleep(1000);
            QCOMPARE(testing::scalar(*observer, isFree), QStringLiteral("1"));
        }
        const testing::ProgramRun again =
            testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
        QVERIFY2(again.exitCode == 0, qPrintable(again.standardError));
        QCOMPARE(testing::databaseDigest(companyDatabases), updated);
    }
};

QTEST_GUILESS_MAIN(TariffWaitsTest)
#include "test_tariff_waits.moc"
