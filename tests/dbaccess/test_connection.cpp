// How a session reaches the server, what a failed connect says, what a
// failing statement carries, and the session's sql_mode.
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/settings.h"
#include "dbaccess/statement.h"
#include "support/testserver.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Exact text of the statement a session sends to drop NO_BACKSLASH_ESCAPES, compared character for
// character with the recorded statements. Wrapping the mode list in commas makes the REPLACE match
// only a whole name, and TRIM then strips the edge commas. Example: "A,NO_BACKSLASH_ESCAPES,B"
// becomes ",A,NO_BACKSLASH_ESCAPES,B,", then ",A,B,", then "A,B".
const QString clearNoBackslashEscapes =
    QStringLiteral("SET SESSION sql_mode=TRIM(BOTH ',' FROM "
                   "REPLACE(CONCAT(',', @@SESSION.sql_mode, ','), ',NO_BACKSLASH_ESCAPES,', ','))");
// Same shape for ONLY_FULL_GROUP_BY. When that is the only mode, ",ONLY_FULL_GROUP_BY," becomes
// "," and then the empty string.
const QString clearOnlyFullGroupBy =
    QStringLiteral("SET SESSION sql_mode=TRIM(BOTH ',' FROM "
                   "REPLACE(CONCAT(',', @@SESSION.sql_mode, ','), ',ONLY_FULL_GROUP_BY,', ','))");

// A loopback port that takes connections but never says a word.
class SilentListener {
public:
    SilentListener()
    {
        // The zeroed address leaves the port at 0, so bind takes any free loopback port, and
        // getsockname reads back which one.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Once listen succeeds, the kernel completes TCP handshakes by itself even though nothing
        // calls accept. A client therefore connects and then waits for a greeting that never
        // comes.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 4) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("cannot listen on the loopback");
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket drops any connection still waiting in its backlog.
    ~SilentListener() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The server's global sql_mode with one more mode, for the sessions opened
// while this lives.
class ServerModeAdded {
public:
    explicit ServerModeAdded(const QString& mode)
    {
        // The previous global mode is read before it is changed so the destructor can put back
        // exactly that text.
        auto admin = testing::connect();
        before_ = testing::scalar(*admin, QStringLiteral("SELECT @@GLOBAL.sql_mode"));
        // A global mode affects only sessions opened after this statement, so tests connect after
        // constructing this object.
        admin->execute(QStringLiteral("SET GLOBAL sql_mode=CONCAT(@@GLOBAL.sql_mode, ',%1')").arg(mode));
    }
    ~ServerModeAdded()
    {
        auto admin = testing::connect();
        // The saved text is passed through quote so any character in it reaches the server as a
        // literal.
        admin->execute(QStringLiteral("SET GLOBAL sql_mode=") + admin->quote(before_));
    }

private:
    QString before_;
};

const QString noBackslashEscapes = QStringLiteral("NO_BACKSLASH_ESCAPES");
const QString onlyFullGroupBy = QStringLiteral("ONLY_FULL_GROUP_BY");

} // namespace

class ConnectionTest : public QObject {
    Q_OBJECT

    static db::ConnectionSettings sandbox() { return db::Settings::connection(QStringLiteral("baza")); }

private slots:
    void initTestCase()
    {
        // The sandbox server must be selected before any connection is made. The database is
        // created in cp1251 to match the client-side codec.
        testing::useSandboxServer();
        testing::runSql(QStringLiteral("CREATE DATABASE IF NOT EXISTS baza CHARACTER SET cp1251"));
    }

    void localhostGoesOverTcpToTheConfiguredPort()
    {
        db::ConnectionSettings s = sandbox();
        s.host = QStringLiteral("localhost");
        db::Connection c(QStringLiteral("c"), s);
        // s.host is "localhost", yet the session must still use TCP to s.port, as the next two
        // checks show.
        c.connect();
        // Over the local socket the account would be root@localhost.
        QCOMPARE(testing::scalar(c, QStringLiteral("SELECT CURRENT_USER()")), QStringLiteral("root@127.0.0.1"));
        // The server's own port matching the configured one shows the connection went where the
        // settings said.
        QCOMPARE(testing::scalar(c, QStringLiteral("SELECT @@port")), QString::number(s.port));
    }

    void aFailedConnectNamesServerAndCause_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: the sandbox's
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("password"); // empty: the configured one
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("clientText");
        QTest::addColumn<unsigned>("errorNumber");
        // Port 1 on the loopback has no listener, so the client gets a refusal rather than a
        // timeout.
        QTest::newRow("nothing listens") << "127.0.0.1" << 1 << "baza"
                                         << ""
                                         << "connection refused; is the server running?"
                                         << "Can't connect to server on '127.0.0.1'" << 2002u;
        // Names under .invalid never resolve, so the lookup fails before any connection attempt.
        QTest::newRow("unknown host") << "no-such-host.invalid" << 0 << "baza"
                                      << ""
                                      << "unknown host name; check the host setting"
                                      << "Unknown server host 'no-such-host.invalid'" << 2005u;
        QTest::newRow("wrong password") << "127.0.0.1" << 0 << "baza"
                                        << "wrong"
                                        << "access denied; check the user name and the password"
                                        << "Access denied for user 'root'@'127.0.0.1' (using password: YES)" << 1045u;
        QTest::newRow("no such database") << "127.0.0.1" << 0 << "nosuchdb"
                                          << ""
                                          << "the database does not exist"
                                          << "Unknown database 'nosuchdb'" << 1049u;
    }

    void aFailedConnectNamesServerAndCause()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, password);
        QFETCH(QString, cause);
        QFETCH(QString, clientText);
        QFETCH(unsigned, errorNumber);
        db::ConnectionSettings s = sandbox();
        s.host = host;
        // A port of 0 or an empty password in a row keeps the sandbox's value, as the column
        // comments say.
        s.port = port ? port : s.port;
        s.database = database;
        s.password = password.isEmpty() ? s.password : password;
        db::Connection c(QStringLiteral("c"), s);
        try {
            c.connect();
            QFAIL("connected");
        } catch (const db::Error& e) {
            const QString expected = QStringLiteral("Cannot connect to the database server at %1:%2 — %3 (%4")
                                         .arg(host)
                                         .arg(s.port)
                                         .arg(cause, clientText);
            QVERIFY2(e.text().startsWith(expected), qPrintable(e.text()));
            QVERIFY2(e.text().endsWith(QLatin1Char(')')), qPrintable(e.text()));
            QCOMPARE(e.errorNumber(), errorNumber);
            // Every failed connect must carry an SQLSTATE, even when the cause is on the client
            // side.
            QVERIFY(!e.sqlState().isEmpty());
        }
        // A failed connect leaves the connection reporting that it is not connected.
        QVERIFY(!c.isConnected());
    }

    void aServerThatNeverAnswersIsNamedAfterTheTimeOut()
    {
        // The listener must stay alive until connect returns, since its socket is what the client
        // waits on.
        SilentListener silent;
        db::ConnectionSettings s = sandbox();
        s.port = silent.port();
        // With a 2-second timeout against a listener that never answers, the message must name
        // that number of seconds.
        s.connectTimeoutSeconds = 2;
        db::Connection c(QStringLiteral("c"), s);
        try {
            c.connect();
            QFAIL("connected");
        } catch (const db::Error& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Cannot connect to the database server at 127.0.0.1:%1 — no "
                                                        "answer within 2 seconds; check the host, the port and the "
                                                        "firewall (")
                                             .arg(silent.port())),
                     qPrintable(e.text()));
        }
    }

    void aFailingStatementCarriesNumberStateAndHolder()
    {
        auto c = testing::connect();
        // Recreating the table with column ime means the ALTER below always fails as a duplicate
        // column. That statement names t without a schema, so the session's default database must
        // be baza.
        testing::runSql(QStringLiteral("DROP TABLE IF EXISTS baza.t; CREATE TABLE baza.t (ime int)"));
        db::Command add(*c, QStringLiteral("AlterIme"), QStringLiteral("ALTER TABLE t ADD COLUMN `ime` int"));
        try {
            add.execute();
            QFAIL("no error");
        } catch (const db::Error& e) {
            QCOMPARE(e.text(), QStringLiteral("Duplicate column name 'ime'"));
            QCOMPARE(e.errorNumber(), 1060u);
            QCOMPARE(e.sqlState(), QStringLiteral("42S21"));
            QCOMPARE(e.statementHolder(), QStringLiteral("AlterIme"));
            QCOMPARE(e.statement(), add.text());
            // details joins the error number, the SQLSTATE and the holder name that was given to
            // the Command.
            QCOMPARE(e.details(), QStringLiteral("error 1060, SQLSTATE 42S21, in AlterIme"));
        }
        // A Query fails through open, with the same details format and its own holder name.
        db::Query missing(*c, QStringLiteral("qryMissing"), QStringLiteral("SELECT * FROM nosuchtable"));
        try {
            missing.open();
            QFAIL("no error");
        } catch (const db::Error& e) {
            QCOMPARE(e.details(), QStringLiteral("error 1146, SQLSTATE 42S02, in qryMissing"));
            QCOMPARE(e.statement(), missing.text());
        }
    }

    void aCharacterOutsideTheCodePageIsNamedByItsCodePoint()
    {
        auto c = testing::connect();
        // A codec error is raised for this SELECT rather than a server error, yet it still carries
        // the holder name of the Command.
        db::Command insert(*c, QStringLiteral("c"), QStringLiteral("SELECT 'Ќе 😀'"));
        try {
            insert.execute();
            QFAIL("no error");
        } catch (const db::Error& e) {
            QCOMPARE(e.text(), QStringLiteral("The character '😀' (U+1F600) cannot be written in Windows-1251"));
            QCOMPARE(e.statementHolder(), QStringLiteral("c"));
        }
    }

    // A user name or password that the code page cannot hold: the message
    // names the setting and where it came from, and shows no character of it.
    void aSettingTheCodePageCannotHoldIsNamedNotShown_data()
    {
        QTest::addColumn<QString>("variable"); // empty: set in a settings file
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("password from the environment")
            << "TARNEL_DB_PASSWORD" << QStringLiteral("Ab1-密x😀")
            << "The password from TARNEL_DB_PASSWORD contains a character Windows-1251 cannot hold";
        QTest::newRow("user from the environment")
            << "TARNEL_DB_USER" << QStringLiteral("ро密ot")
            << "The user name from TARNEL_DB_USER contains a character Windows-1251 cannot hold";
        QTest::newRow("password from a file")
            << "" << QStringLiteral("密")
            << "The password from the settings file /etc/tarnel/tarnel.ini contains a character Windows-1251 cannot "
               "hold";
    }
    void aSettingTheCodePageCannotHoldIsNamedNotShown()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Characters at or above 0x80 are checked one by one, because ordinary messages are full
        // of ASCII letters and digits. The whole value must not appear either. Example: for
        // "ро密ot", the output may contain neither р, о nor 密.
        const auto showsNothingOf = [&](const QString& text) {
            for (const QChar c : value)
                if (c.unicode() >= 0x80 && text.contains(c))
                    return false;
            return !text.contains(value);
        };
        // The settings-file row runs in this process, with passwordSource filled in the way the
        // program's settings would be. The message must then match in full.
        if (variable.isEmpty()) {
            db::ConnectionSettings s = sandbox();
            s.password = value;
            // The source text follows "The password from" word for word in the expected message.
            s.passwordSource = QStringLiteral("the settings file /etc/tarnel/tarnel.ini");
            db::Connection c(QStringLiteral("c"), s);
            try {
                c.connect();
                QFAIL("connected");
            } catch (const db::Error& e) {
                QCOMPARE(e.text(), message);
            }
            return;
        }
        // The program, as an administrator starts it.
        QProcessEnvironment env;
        // The environment rows start the real program with only this variable set, as an
        // administrator would.
        env.insert(variable, value);
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--plan")}, env);
        QCOMPARE(run.exitCode, 1);
        // The error line on stderr is prefixed with the program name and a colon.
        QVERIFY2(run.standardError.contains(QStringLiteral("schema-upgrade: ") + message),
                 qPrintable(run.standardError));
        // Standard output is searched too, so the value may not appear on either stream.
        QVERIFY2(showsNothingOf(run.standardError + run.standardOutput), qPrintable(run.standardError));
    }

    void theUnattendedErrorLineNamesNumberStateAndHolder()
    {
        // The sample is loaded without baza1 and tarifi is dropped, so tariff-remap meets error
        // 1146 when it uses that table.
        testing::loadSample({QStringLiteral("--without-baza1")});
        testing::runSql(QStringLiteral("DROP TABLE baza.tarifi"));
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("tariff-remap"), {QStringLiteral("--unattended")});
        QCOMPARE(run.exitCode, 1);
        // The pattern must match a whole line: program name, the server's text and a full stop,
        // then details in parentheses ending with a holder made of word characters.
        // MultilineOption lets ^ and $ match at each line of stderr.
        static const QRegularExpression line(
            QStringLiteral(
                "^tariff-remap: Table 'baza\\.tarifi' doesn't exist\\. \\(error 1146, SQLSTATE 42S02, in \\w+\\)$"),
            QRegularExpression::MultilineOption);
        QVERIFY2(line.match(run.standardError).hasMatch(), qPrintable(run.standardError));
    }

    void noBackslashEscapesIsClearedForTheSession()
    {
        // Collects the statements that sessions send while it lives. Tests compare its list
        // exactly.
        testing::StatementRecorder log;
        {
            auto normal = testing::connect();
            // Under the server's usual mode, opening a session sends no mode statement at all.
            QCOMPARE(log.statements(), QStringList());
        }
        ServerModeAdded mode(noBackslashEscapes);
        // The log is cleared after the mode is added so that only the new session's statements are
        // compared.
        log.clear();
        auto c = testing::connect();
        QCOMPARE(log.statements(), QStringList{clearNoBackslashEscapes});
        QVERIFY(
            !testing::scalar(*c, QStringLiteral("SELECT @@SESSION.sql_mode")).contains(QStringLiteral("NO_BACKSLASH")));
        // The C++ literal becomes the SQL literal 'a\\b'. With backslash escapes active this
        // yields a\b, whereas under NO_BACKSLASH_ESCAPES it would come back as a\\b.
        QCOMPARE(testing::scalar(*c, QStringLiteral("SELECT 'a\\\\b'")), QStringLiteral("a\\b"));
        // The quoted value holds both a backslash and a quote, and it must come back unchanged
        // from a session where backslash escapes are active.
        QCOMPARE(testing::scalar(*c, QStringLiteral("SELECT ") + c->quote(QStringLiteral("c:\\x'"))),
                 QStringLiteral("c:\\x'"));
    }

    // A loosely grouped statement meets ONLY_FULL_GROUP_BY: the session
    // clears that mode once, keeps every other one (strictness included) and
    // sends the statement again; a session on a server without the mode
    // sends nothing for it.
    void onlyFullGroupByIsClearedForTheSessionWhenTheServerHasIt()
    {
        // b is neither grouped nor aggregated, which ONLY_FULL_GROUP_BY rejects.
        const QString loose = QStringLiteral("SELECT a, b FROM (SELECT 1 AS a, 2 AS b) t GROUP BY a");
        testing::StatementRecorder log;
        {
            auto normal = testing::connect();
            normal->query(loose);
            // Without the mode the statement is sent once and nothing else is sent with it.
            QCOMPARE(log.statements(), QStringList{loose});
        }
        ServerModeAdded mode(onlyFullGroupBy);
        auto c = testing::connect();
        // Here the log is cleared after connecting, so only statements caused by the queries are
        // compared.
        log.clear();
        QCOMPARE(c->query(loose).rows.size(), 1);
        c->query(loose);
        // The first query is sent, rejected, followed by the clearing statement and sent again.
        // The second query is then sent just once, because the mode stays cleared for the session.
        // The list is in parentheses because its commas would otherwise split the macro arguments.
        QCOMPARE(log.statements(), (QStringList{loose, clearOnlyFullGroupBy, loose, loose}));
        const QString sessionMode = testing::scalar(*c, QStringLiteral("SELECT @@SESSION.sql_mode"));
        QVERIFY2(!sessionMode.contains(onlyFullGroupBy), qPrintable(sessionMode));
        // STRICT_TRANS_TABLES must still be set, showing the clearing statement removed only the
        // one name.
        QVERIFY2(sessionMode.contains(QStringLiteral("STRICT_TRANS_TABLES")), qPrintable(sessionMode));
        // A statement that fails for another reason fails as it did.
        QVERIFY_THROWS_EXCEPTION(db::NoSuchTable, c->query(QStringLiteral("SELECT a FROM nowhere GROUP BY a")));
    }

    void theUpgradeCreatesItsViewsUnderOnlyFullGroupBy()
    {
        testing::loadSample();
        QTemporaryDir app;
        QProcessEnvironment env;
        // The app directory variable points at a fresh temporary directory that is removed when
        // app goes out of scope.
        env.insert(QStringLiteral("TARNEL_APP_DIR"), app.path());
        // The mode is added before the program starts, so all of the upgrade's sessions run under
        // ONLY_FULL_GROUP_BY.
        ServerModeAdded mode(onlyFullGroupBy);
        const testing::ProgramRun run =
            testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")}, env);
        QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
        auto c = testing::connect();
        // The view must exist in both baza and baza1, so the count is 2.
        QCOMPARE(testing::scalar(*c,
                                 QStringLiteral("SELECT COUNT(*) FROM information_schema.views WHERE "
                                                "table_name='multigarancija' AND table_schema IN ('baza','baza1')")),
                 QStringLiteral("2"));
    }

    void theUpgradeStoresTheFolderDefaultItMeansUnderNoBackslashEscapes()
    {
        testing::loadSample({QStringLiteral("--without-baza1")});
        QTemporaryDir app;
        QProcessEnvironment env;
        env.insert(QStringLiteral("TARNEL_APP_DIR"), app.path());
        {
            ServerModeAdded mode(noBackslashEscapes);
            const testing::ProgramRun run =
                testing::runProgram(QStringLiteral("schema-upgrade"), {QStringLiteral("--unattended")}, env);
            // The mode is restored at the end of this block, so the checking session below runs
            // with backslash escapes active.
            QCOMPARE(run.exitCode, 0);
        }
        auto c = testing::connect();
        // The expected text holds single backslashes, so the column default stored by the upgrade
        // must be the intended path even though the upgrade's sessions started under
        // NO_BACKSLASH_ESCAPES.
        QCOMPARE(testing::scalar(*c, QStringLiteral("SELECT DEFAULT(folder) FROM korisnik LIMIT 1")),
                 QStringLiteral("c:\\tarnel II\\backup\\"));
    }
};

// Runs the slots under a full application object, unlike the GUI-less main of the codec test.
QTEST_MAIN(ConnectionTest)
#include "test_connection.moc"
