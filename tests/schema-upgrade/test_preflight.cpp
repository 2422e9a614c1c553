// Before its first change a batch program checks what would stop it half
// way: a server that compares table names with regard to case, an account
// without a right the run needs, tarifi replaced by a view. It then refuses
// to start, changes nothing and names the cause and the fix; its plan says
// the same and ends with exit code 1.

#include "dbaccess/settings.h"
#include "support/testserver.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The three databases digested before and after a refused start, so the two digests prove the
// refusal changed nothing.
const QStringList kSchemas{QStringLiteral("baza"), QStringLiteral("baza1"), QStringLiteral("test")};

// One unattended run and one plan of the same program, started with the same environment.
struct Refusal {
    testing::ProgramRun run;
    testing::ProgramRun plan;
};

Refusal startBoth(const QString& program, const QProcessEnvironment& env)
{
    // The unattended run starts first, then the plan; each is expected to refuse on its own.
    return {testing::runProgram(program, {QStringLiteral("--unattended")}, env),
            testing::runProgram(program, {QStringLiteral("--plan")}, env)};
}

} // namespace

class PreflightTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testing::useSandboxServer(); }

    // Each row withholds one privilege from the account, for one of the two batch programs.
    void aRightTheRunNeedsIsMissing_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("withheld");
        QTest::newRow("schema-upgrade without ALTER") << "schema-upgrade"
                                                      << "ALTER";
        QTest::newRow("schema-upgrade without CREATE VIEW") << "schema-upgrade"
                                                            << "CREATE VIEW";
        QTest::newRow("tariff-remap without ALTER") << "tariff-remap"
                                                    << "ALTER";
        QTest::newRow("tariff-remap without INDEX") << "tariff-remap"
                                                    << "INDEX";
    }
    void aRightTheRunNeedsIsMissing()
    {
        QFETCH(QString, program);
        QFETCH(QString, withheld);
        testing::loadSample();
        // The full set of rights on baza and baza1. Removing one leaves the account short of
        // exactly that right. With "INDEX" withheld the grant reads "SELECT, INSERT, UPDATE,
        // DELETE, CREATE, DROP, ALTER, CREATE VIEW".
        QStringList rights{QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                           QStringLiteral("DELETE"), QStringLiteral("CREATE"), QStringLiteral("DROP"),
                           QStringLiteral("ALTER"),  QStringLiteral("INDEX"),  QStringLiteral("CREATE VIEW")};
        rights.removeAll(withheld);
        const QString granted = rights.join(QStringLiteral(", "));
        // DROP USER IF EXISTS comes first, so a row whose checks failed before the final DROP USER
        // cannot make the next CREATE USER fail. Every %1 takes the same list, giving baza and
        // baza1 identical rights. test gets only SELECT, INSERT and UPDATE.
        testing::runSql(QStringLiteral("DROP USER IF EXISTS 'operator'@'127.0.0.1';"
                                       "CREATE USER 'operator'@'127.0.0.1' IDENTIFIED BY 'op-pass';"
                                       "GRANT %1 ON baza.* TO 'operator'@'127.0.0.1';"
                                       "GRANT %1 ON baza1.* TO 'operator'@'127.0.0.1';"
                                       "GRANT SELECT, INSERT, UPDATE ON test.* TO 'operator'@'127.0.0.1';")
                            .arg(granted));
        const QStringList before = testing::databaseDigest(kSchemas);
        // The programs' application folder is a temporary one, so their executable swap touches
        // nothing outside the test.
        QTemporaryDir app;
        QProcessEnvironment env;
        env.insert(QStringLiteral("TARNEL_DB_USER"), QStringLiteral("operator"));
        env.insert(QStringLiteral("TARNEL_DB_PASSWORD"), QStringLiteral("op-pass"));
        env.insert(QStringLiteral("TARNEL_APP_DIR"), app.path());
        const Refusal r = startBoth(program, env);
        // The expected cause names baza. The check on baza1 below shows the program reports every
        // database lacking the right, not only the first.
        const QString cause = QStringLiteral("The account 'operator'@'127.0.0.1' lacks the %1 privilege on the "
                                             "database baza, which the run needs; an administrator can give it with "
                                             "GRANT %1 ON `baza`.* TO 'operator'@'127.0.0.1'")
                                  .arg(withheld);
        for (const testing::ProgramRun& p : {r.run, r.plan}) {
            QCOMPARE(p.exitCode, 1);
            // The cause must appear prefixed with the program's name and a colon.
            QVERIFY2(p.standardError.contains(program + QStringLiteral(": ") + cause), qPrintable(p.standardError));
            QVERIFY2(p.standardError.contains(QStringLiteral("on the database baza1")), qPrintable(p.standardError));
            QVERIFY2(p.standardError.contains(QStringLiteral("The run has changed nothing.")),
                     qPrintable(p.standardError));
        }
        // The digest must equal the one taken before: neither the plan nor the run changed a row
        // or a table.
        QCOMPARE(testing::databaseDigest(kSchemas), before);
        testing::runSql(QStringLiteral("DROP USER 'operator'@'127.0.0.1'"));
    }

    // A view in the place of tarifi passes every probe of the tariff
    // programs; their pass would stop after making its scratch table.
    void tarifiIsAView()
    {
        testing::loadSample();
        // The stored table is renamed and a view under the old name reads all of its rows, so
        // every query through tarifi still works.
        testing::runSql(QStringLiteral("RENAME TABLE baza.tarifi TO baza.tarifi_stored;"
                                       "CREATE VIEW baza.tarifi AS SELECT * FROM baza.tarifi_stored;"));
        const QStringList before = testing::databaseDigest(kSchemas);
        // An empty environment: both programs use their default connection settings.
        const Refusal r = startBoth(QStringLiteral("tariff-remap"), {});
        for (const testing::ProgramRun& p : {r.run, r.plan}) {
            QCOMPARE(p.exitCode, 1);
            QVERIFY2(p.standardError.contains(
                         QStringLiteral("tariff-remap: baza.tarifi is a view, not a table: the run adds a column and "
                                        "an index to it and would stop half way; put the table tarifi back in place "
                                        "of it")),
                     qPrintable(p.standardError));
        }
        QCOMPARE(testing::databaseDigest(kSchemas), before);
    }

    // The statements name Norma, SBroj and ProformaU in other cases than
    // their tables were made in.
    void tableNamesComparedWithRegardToCase()
    {
        // A separate server started with lower_case_table_names=0. Its environment carries the
        // connection settings the programs need to reach it.
        testing::SecondServer server({QStringLiteral("--lower-case-table-names=0")});
        QProcessEnvironment env = server.environment();
        QTemporaryDir app;
        env.insert(QStringLiteral("TARNEL_APP_DIR"), app.path());
        QProcess load;
        // The second server's variables are laid over the system environment, so the script still
        // has everything the system environment provides, such as PATH.
        QProcessEnvironment loadEnv = QProcessEnvironment::systemEnvironment();
        loadEnv.insert(env);
        load.setProcessEnvironment(loadEnv);
        // The fixture loads baza and test only. The wait allows 300000 ms, that is five minutes.
        load.start(QStringLiteral(SOURCE_DIR "/scripts/load-fixture"), {QStringLiteral("--without-baza1")});
        QVERIFY(load.waitForFinished(300000) && load.exitCode() == 0);

        const Refusal r = startBoth(QStringLiteral("schema-upgrade"), env);
        for (const testing::ProgramRun& p : {r.run, r.plan}) {
            QCOMPARE(p.exitCode, 1);
            QVERIFY2(p.standardError.contains(
                         QStringLiteral("schema-upgrade: The server compares table names with regard to letter case "
                                        "(lower_case_table_names=0)")),
                     qPrintable(p.standardError));
            // Both the setting the server has and the one to change must appear.
            QVERIFY2(p.standardError.contains(QStringLiteral("set lower_case_table_names=1 in the server's "
                                                             "configuration")),
                     qPrintable(p.standardError));
        }
        // Nothing changed: the first guarded step's column is still missing.
        db::ConnectionSettings settings = db::Settings::connection(QStringLiteral("baza"));
        // The default settings for baza, pointed at the second server's port instead of the
        // sandbox server's.
        settings.port = server.port();
        db::Connection c(QStringLiteral("check"), settings);
        // information_schema's count comes back as text, so it is compared with the string "0".
        QCOMPARE(testing::scalar(c,
                                 QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE "
                                                "table_schema='baza' AND table_name='profakturi' AND "
                                                "column_name='izjava'")),
                 QStringLiteral("0"));
    }
};

// Expands to a main() with a QCoreApplication; none of these tests shows a widget.
QTEST_GUILESS_MAIN(PreflightTest)
#include "test_preflight.moc"
