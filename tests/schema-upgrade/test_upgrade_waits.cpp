// A statement of the upgrade that waits for a table another session holds:
// the wait is bounded, the failure names the holder, and the next start
// finishes the work.
#include "desktop/errorreporter.h"
#include "schema-upgrade/upgrade.h"
#include "schema-upgrade/upgradewindow.h"
#include "support/testserver.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QStringList upgradedSchemas{QStringLiteral("baza"), QStringLiteral("baza1"), QStringLiteral("test")};

// The sample upgraded by one run that nothing interrupted.
const QStringList& uninterruptedDigest()
{
    static const QStringList digest = [] {
        testing::loadSample();
        const testing::ProgramRun run = testing::runProgram(QStringLiteral("schema-upgrade"), {"--unattended"});
        if (run.exitCode != 0)
            qFatal("the uninterrupted upgrade failed: %s", qPrintable(run.standardError));
        return testing::databaseDigest(upgradedSchemas);
    }();
    return digest;
}

// The program's pieces as its main puts them together, in this process.
struct Program {
    upgrade::Upgrade upgrade{qEnvironmentVariable("TARNEL_APP_DIR")};
    upgrade::UpgradeWindow window{upgrade};

    Program()
    {
        desktop::ErrorReporter::instance().clear();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not exposed");
    }
    void clickContinue() { QTest::mouseClick(window.continueButton(), Qt::LeftButton); }
};

// Counts the paints of a widget while the run's statement waits.
class PaintsWhileWaiting : public QObject {
public:
    PaintsWhileWaiting(QWidget& widget, const db::RunWatch& watch) : watch_(watch) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watch_.waiting())
            ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    const db::RunWatch& watch_;
};

const QString alterSbroj = QStringLiteral("ALTER TABLE sbroj CHANGE COLUMN");

// Another client locks sbroj just before the run sends step 15, its first
// change of sbroj (the run's reads of it before its first change are done).
class LockAtStep15 {
public:
    LockAtStep15()
    {
        db::setStatementObserver([this](const QString& connection, const QString& text) {
            if (!lock_ && connection == QLatin1String("MyConnection1") && text.startsWith(alterSbroj))
                lock_ = std::make_unique<testing::OtherClientLock>(QStringLiteral("baza.sbroj"));
        });
    }
    ~LockAtStep15() { db::setStatementObserver({}); }
    qint64 id() const { return lock_ ? lock_->connectionId() : 0; }
    void release()
    {
        if (lock_)
            lock_->release();
    }

private:
    std::unique_ptr<testing::OtherClientLock> lock_;
};

} // namespace

class UpgradeWaitsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testing::useSandboxServer();
        // The executable swap of every run works in a folder of its own.
        static QTemporaryDir appDir;
        qputenv("TARNEL_APP_DIR", appDir.path().toUtf8());
        static QTemporaryDir backups;
        qputenv("TARNEL_BACKUP_FOLDER", backups.path().toUtf8());
        desktop::ErrorReporter::instance().configure(QStringLiteral("schema-upgrade"),
                                                     desktop::ErrorReporter::Mode::Collect);
    }

    // Another client holds sbroj locked from before the start: the run waits
    // three seconds at its first read of sbroj (before any change), fails
    // naming that client's session, and has changed nothing; the next start,
    // once the table is free, does the whole upgrade.
    void aLockedTableEndsTheRunNamingItsHolder()
    {
        const QStringList expected = uninterruptedDigest();
        testing::loadSample();
        const QStringList before = testing::databaseDigest(upgradedSchemas);
        testing::OtherClientLock holder(QStringLiteral("baza.sbroj"));

        QElapsedTimer clock;
        clock.start();
        const testing::ProgramRun run = testing::runProgram(
            QStringLiteral("schema-upgrade"),
            {QStringLiteral("--unattended"), QStringLiteral("--lock-wait-timeout"), QStringLiteral("3")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        const QString message = testing::folded(run.standardError);
        qInfo().noquote() << message;
        QVERIFY2(message.contains(QStringLiteral("Table sbroj is in use by another session: connection %1, root@")
                                      .arg(holder.connectionId())),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("(waited 3 s: ")) && message.contains(QStringLiteral("error 1205")),
                 qPrintable(message));

        holder.release();
        QCOMPARE(testing::databaseDigest(upgradedSchemas), before);
        const testing::ProgramRun again =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")});
        QVERIFY2(again.exitCode == 0, qPrintable(again.standardError));
        QCOMPARE(testing::databaseDigest(upgradedSchemas), expected);
    }

    // Another session holds sbroj for ten seconds: the window repaints all
    // the while, its wait line names the step, the statement's holder and
    // the session that holds the table, and the run goes on once the table
    // is free.
    void theWindowShowsTheWaitAndWhoHoldsTheTable()
    {
        testing::loadSample();
        LockAtStep15 holder;
        Program program;
        PaintsWhileWaiting paints(program.window, program.window.waitDisplay().watch());
        QStringList lines;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, [&] {
            if (program.window.waitLine()->isVisible())
                lines << program.window.waitLine()->text();
        });
        sample.start(500);
        QTimer::singleShot(10000, [&] { holder.release(); });
        program.clickContinue();
        QCOMPARE(program.upgrade.state(), upgrade::Upgrade::State::Completed);

        QVERIFY2(paints.count >= 10, qPrintable(QString::number(paints.count)));
        QVERIFY(!lines.isEmpty());
        const QString waiting = lines.last();
        qInfo().noquote() << waiting;
        QVERIFY2(waiting.startsWith(QStringLiteral("baza, step 15 of 48: AlterSbroj waits ")), qPrintable(waiting));
        QVERIFY2(waiting.contains(
                     QStringLiteral("for a table another session holds: connection %1, root@").arg(holder.id())),
                 qPrintable(waiting));
    }

    // The stop button ends the run within a second: the statement is gone
    // from the server, the window shows why the run ended, and the next
    // start finishes the work as one run would have.
    void theStopButtonEndsTheRunAndTheNextStartFinishes()
    {
        const QStringList expected = uninterruptedDigest();
        testing::loadSample();
        LockAtStep15 holder;
        {
            Program program;
            bool asked = false;
            program.window.waitDisplay().confirmStop = [&asked](QWidget*) { return asked = true; };
            QElapsedTimer sinceStop;
            QTimer::singleShot(2500, [&] {
                QVERIFY(program.window.stopButton()->isVisible());
                sinceStop.start();
                QTest::mouseClick(program.window.stopButton(), Qt::LeftButton);
            });
            program.clickContinue();
            QVERIFY(asked);
            QVERIFY2(sinceStop.isValid() && sinceStop.elapsed() < 1000,
                     qPrintable(QString::number(sinceStop.elapsed())));
            QCOMPARE(program.upgrade.state(), upgrade::Upgrade::State::Failed);
            QCOMPARE(program.upgrade.exitCode(), 1);
            QCOMPARE(testing::statementsRunning(alterSbroj), 0);
            const QStringList reported = desktop::ErrorReporter::instance().reported();
            QCOMPARE(reported.size(), 1);
            QVERIFY2(reported.first().contains(QStringLiteral("stopped")), qPrintable(reported.first()));
            QVERIFY(program.window.closeButton()->isVisible());
            QVERIFY(!program.window.stopButton()->isVisible());
        }
        holder.release();
        Program again;
        again.clickContinue();
        QCOMPARE(again.upgrade.state(), upgrade::Upgrade::State::Completed);
        QCOMPARE(testing::databaseDigest(upgradedSchemas), expected);
    }

    // A service stop (SIGTERM) while an unattended run waits: the statement
    // is stopped on the server before the program ends with 143, and the
    // next start finishes the work.
    void aSignalStopsTheStatementBeforeTheProgramEnds()
    {
        const QStringList expected = uninterruptedDigest();
        testing::loadSample();
        testing::OtherClientLock holder(QStringLiteral("baza.sbroj"));
        const std::unique_ptr<QProcess> p =
            testing::startProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")});
        QVERIFY(testing::waitForLockWait(QString()));
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        const QString message = QString::fromLocal8Bit(p->readAllStandardError());
        QCOMPARE(p->exitCode(), 143);
        QVERIFY2(message.contains(QStringLiteral("stopped")), qPrintable(message));
        QVERIFY(!testing::waitForLockWait(QString(), 0));

        holder.release();
        const testing::ProgramRun again =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")});
        QVERIFY2(again.exitCode == 0, qPrintable(again.standardError));
        QCOMPARE(testing::databaseDigest(upgradedSchemas), expected);
    }
};

QTEST_MAIN(UpgradeWaitsTest)
#include "test_upgrade_waits.moc"
