/*
 * Qt Test suite that runs db::Connection, db::Command and db::Query against a sandbox MySQL
 * server. It checks the SQL text they render, when they send it, how results come back and how
 * server failures surface. initTestCase builds the two cp1251 databases once. init recreates
 * baza.lica and opens a fresh conn before every test, so each test starts with an empty table and
 * a connection nothing earlier has changed. Most tests read and write lica unqualified, so they
 * rely on the connection starting in baza. expectError is the shared check for an expected
 * db::Error text.
 */
#include "dbaccess/error.h"
#include "dbaccess/probes.h"
#include "dbaccess/query.h"
#include "dbaccess/settings.h"
#include "support/testserver.h"

#include <QTest>

using db::Value;

class DbAccessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<db::Connection> conn;

    // Passes only if work throws a db::Error whose text() equals text exactly. Any other exception
    // type propagates out of the test, and a normal return fails with the expected text in the
    // message.
    static void expectError(const std::function<void()>& work, const QString& text)
    {
        try {
            work();
        } catch (const db::Error& e) {
            QCOMPARE(e.text(), text);
            // Skips the QFAIL below. A failed QCOMPARE also returns, but only from this helper, so
            // the calling test goes on to its next check.
            return;
        }
        QFAIL(qPrintable(QStringLiteral("no error, expected: ") + text));
    }

private slots:
    void initTestCase()
    {
        // Picks the server before the first runSql, so the setup SQL below goes to the sandbox.
        testing::useSandboxServer();
        // Both databases are dropped first so leftovers from an earlier run cannot make CREATE
        // fail. baza has korisnik with an EMB column and baza1 has no korisnik at all, which the
        // probes test depends on.
        testing::runSql(QStringLiteral(
            "DROP DATABASE IF EXISTS baza; DROP DATABASE IF EXISTS baza1;"
            "CREATE DATABASE baza CHARACTER SET cp1251; CREATE DATABASE baza1 CHARACTER SET cp1251;"
            "CREATE TABLE baza.korisnik (ime varchar(50), EMB varchar(10)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;"
            "CREATE TABLE baza1.marker (x int) ENGINE=MyISAM;"));
    }

    void init()
    {
        // Rebuilt before each test because tests insert rows and add columns. prezime is UNIQUE
        // with default '-', so only one row per test may leave prezime out.
        testing::runSql(QStringLiteral(
            "DROP TABLE IF EXISTS baza.lica;"
            "CREATE TABLE baza.lica (id int(11) NOT NULL AUTO_INCREMENT PRIMARY KEY, ime varchar(30) NULL,"
            " prezime varchar(10) NOT NULL DEFAULT '-', status int(1) NOT NULL DEFAULT '1', stapka varchar(10) NULL,"
            " UNIQUE KEY (prezime)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;"));
        // Replacing conn drops the previous test's connection, so a switched database or changed
        // password does not carry over.
        conn = testing::connect();
    }

    // Each row pairs a bound value with the exact literal expected in its place. A quote, NUL and
    // Ctrl-Z (char 26) are backslash-escaped, numbers are quoted like text ('1014'), and only null
    // stays unquoted.
    void textParametersAreQuotedAndEscaped_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("literal");
        QTest::newRow("null") << Value() << "NULL";
        QTest::newRow("single quote") << Value::text("O'Neil") << "'O\\'Neil'";
        QTest::newRow("double quote") << Value::text("a\"b") << "'a\\\"b'";
        QTest::newRow("backslash") << Value::text("c:\\tarnel") << "'c:\\\\tarnel'";
        QTest::newRow("NUL") << Value::text(QString(QChar(0)) + "x") << "'\\0x'";
        QTest::newRow("line breaks") << Value::text("a\r\nb") << "'a\\r\\nb'";
        QTest::newRow("Ctrl-Z") << Value::text(QString("a") + QChar(26)) << "'a\\Z'";
        QTest::newRow("Cyrillic") << Value::text("Ќерамиди Љубљана") << "'Ќерамиди Љубљана'";
        QTest::newRow("whole") << Value::whole(1014) << "'1014'";
        QTest::newRow("fractional") << Value::fractional(2.7) << "'2.7'";
    }
    void textParametersAreQuotedAndEscaped()
    {
        QFETCH(Value, value);
        QFETCH(QString, literal);
        // :i appears twice but is named once, so bind(0) fills both places.
        db::Command c(*conn, "c", "update lica set ime=:i where ime=:i");
        QCOMPARE(c.parameterNames(), QStringList{"i"});
        c.bind(0, value);
        QCOMPARE(c.renderedText(), QString("update lica set ime=%1 where ime=%1").arg(literal));
        // The null row checks the rendered text only; every other value is also written and read
        // back.
        if (!value.isNull()) {
            // ...and the server reads back exactly the value sent.
            db::Command insert(*conn, "insert", "insert into lica (ime, prezime) values (:v, 'x')");
            insert.bind(0, value);
            insert.execute();
            // init emptied lica, so this select sees only the row just inserted.
            QCOMPARE(testing::scalar(*conn, "select ime from lica"), value.toText());
        }
    }

    void fractionalNumbersTravelWithAFullStopUnderACommaLocale()
    {
        // The German locale writes 6.5 as "6,5". Making it the default shows the rendered literal
        // does not follow QLocale's default.
        QLocale::setDefault(QLocale(QLocale::German));
        db::Command c(*conn, "c5", "update lica set stapka=:cstapka where prezime=:tar");
        c.bind(0, Value::fractional(6.5));
        c.bind(1, Value::text("x"));
        QCOMPARE(c.renderedText(), QString("update lica set stapka='6.5' where prezime='x'"));
        // The default locale is process-wide, so it is set back for the tests that follow.
        QLocale::setDefault(QLocale::c());
    }

    void markersFollowFirstAppearanceAndSkipQuotedColons()
    {
        // Colons inside single-quoted, double-quoted and backquoted text are not markers. In the
        // last literal the doubled backslashes escape each other, so the string ends at its
        // closing quote and :ddv_ is still found. A repeated :t1 is listed once, in order of first
        // appearance.
        db::Command c(*conn, "c", "insert into t values (:t1, ':no', \"x:y\", :t2, :t1, `a:b`, 'c:\\\\d\\\\', :ddv_)");
        QCOMPARE(c.parameterNames(), (QStringList{"t1", "t2", "ddv_"}));
        db::Command untyped(*conn, "AlterS", "update sbroj set stfirma=:firma where stfirma=:f1");
        untyped.setParameterType("f1", db::Statement::ParameterType::Untyped);
        untyped.bind(0, Value::text("A"));
        untyped.bind(1, Value::whole(7));
        QCOMPARE(untyped.renderedText(), QString("update sbroj set stfirma='A' where stfirma=7"));
    }

    void openSendsOnceAndReopenSendsAgain()
    {
        // Two rows share ime 'b', so a result sent with 'b' differs from the one-row result for
        // 'a'.
        testing::runSql("insert into baza.lica (ime, prezime) values ('a','1'),('b','2'),('b','3')");
        testing::StatementRecorder log;
        db::Query q(*conn, "q2", "select * from lica where ime=:tar");
        // Before open nothing has been sent and there are no rows.
        QCOMPARE(q.rowCount(), 0);
        q.bind(0, Value::text("a"));
        q.open();
        q.bind(0, Value::text("b"));
        // A second open on an open query sends nothing and keeps the 'a' result. The new binding
        // only counts once reopen runs.
        q.open();
        QCOMPARE(log.statements().size(), 1);
        QCOMPARE(q.rowCount(), 1);
        // reopen sends the statement again with the current binding 'b', giving the two rows
        // checked below.
        q.reopen();
        QCOMPARE(log.statements().size(), 2);
        QCOMPARE(log.statements().last(), QString("select * from lica where ime='b'"));
        QCOMPARE(q.rowCount(), 2);
        QStringList walked;
        // "PREZIME" finds the column prezime, so the test expects field lookup to ignore letter
        // case.
        for (q.first(); !q.atEnd(); q.next())
            walked << q.field("PREZIME").toText();
        QCOMPARE(walked, (QStringList{"2", "3"}));
        // An unknown field name throws, and the message starts with the query's name.
        expectError([&] { q.field("nope"); }, "q2: Field 'nope' not found");
        // close drops the rows and leaves the query at its end.
        q.close();
        QCOMPARE(q.rowCount(), 0);
        QVERIFY(q.atEnd());
    }

    void probes()
    {
        // present() is checked true after reopen, since korisnik in baza has the emb column.
        db::Query emb(*conn, "qryKor", db::columnProbe("baza", "korisnik", "emb"));
        QCOMPARE(emb.text(),
                 QString("SELECT * FROM information_schema.columns WHERE table_schema='baza' "
                         "AND table_name='korisnik' AND column_name='emb'"));
        emb.reopen();
        QVERIFY(emb.present());
        // baza1 has no korisnik table, so the probe returns no row.
        db::Query other(*conn, "x", db::columnProbe("baza1", "korisnik", "emb"));
        other.reopen();
        QVERIFY(!other.present());
        // An unknown schema gives an empty result rather than an error.
        db::Query schema(*conn, "qBaza1", db::schemaProbe("nosuchschema"));
        schema.open();
        QCOMPARE(schema.rowCount(), 0);
        QCOMPARE(db::schemaProbe("baza1"),
                 QString("SELECT * FROM information_schema.schemata WHERE schema_name='baza1'"));
    }

    void switchDatabaseSendsNothingWhenUnchanged()
    {
        testing::StatementRecorder log;
        // The connection is already on baza, so nothing is sent. Of the two switches to baza1,
        // only the first sends USE, with the name in backquotes.
        conn->switchDatabase("baza");
        QCOMPARE(log.statements().size(), 0);
        conn->switchDatabase("baza1");
        conn->switchDatabase("baza1");
        QCOMPARE(log.statements(), QStringList{"USE `baza1`"});
        QCOMPARE(testing::scalar(*conn, "select database()"), QString("baza1"));
    }

    void setCredentialsKeepsTheSessionWhenUnchanged()
    {
        // The settings are copied before the change so the original user and password can be
        // reused. The expected error text assumes the sandbox logs in as root from 127.0.0.1.
        const db::ConnectionSettings s = conn->settings();
        conn->setCredentials(s.user, s.password);
        QVERIFY(conn->isConnected());
        conn->setCredentials(s.user, s.password + "x");
        QVERIFY(!conn->isConnected());
        expectError([&] { conn->connect(); },
                    QStringLiteral("Cannot connect to the database server at 127.0.0.1:%1 — access denied; check the "
                                   "user name and the password (Access denied for user 'root'@'127.0.0.1' "
                                   "(using password: YES))")
                        .arg(s.port));
    }

    void cyrillicRoundTripsAsWindows1251Bytes()
    {
        const QString name = QStringLiteral("ЃЌЈЉЊЅЏ ѓќјљњѕџ Евгениј");
        db::Command insert(*conn, "insert", "insert into lica (ime) values (:ime)");
        insert.bind(0, Value::text(name));
        insert.execute();
        // left(14) takes seven bytes as hex. These are the seven capitals before the space, so
        // each character was stored as one cp1251 byte; UTF-8 would give two bytes per character
        // here.
        QCOMPARE(testing::scalar(*conn, "select hex(ime) from lica").left(14), QString("818DA38A8CBD8F"));
        db::Query q(*conn, "MyQuery1", "select * FROM lica");
        q.open();
        // Reading back converts the cp1251 bytes to a QString equal to the original.
        QCOMPARE(q.field("ime").toText(), name);
    }

    void theTableComesFromTheColumnsAndLengthsCountCharacters()
    {
        // u is utf8, where MySQL allows up to three bytes per character. characters reports 12,
        // the declared length, not a byte count.
        testing::runSql("alter table baza.lica add column u varchar(12) character set utf8 null");
        db::Query q(*conn, "MyQuery1", "SELECT l.id, l.ime, l.u, concat(l.ime, 'x') AS c FROM baza.lica AS l");
        q.open();
        // The table comes back as lica, not the alias l. The computed column c has no table.
        QCOMPARE(q.columns().at(0).table, "lica");
        QCOMPARE(q.columns().at(3).table, QString());
        QCOMPARE(q.columns().at(1).characters, 30);
        QCOMPARE(q.columns().at(2).characters, 12);
    }

    void emptyResults()
    {
        // lica is empty after init, so id>2 matches nothing. atEnd holds both before and after
        // open.
        db::Query q(*conn, "MyQuery1", "select * FROM lica where id>2");
        QVERIFY(q.atEnd());
        q.open();
        QVERIFY(q.atEnd());
        QCOMPARE(q.currentRow(), -1);
        QVERIFY(q.field("ime").isNull());
    }

    // A query keeps its rows as the server sent them and converts a field
    // when it is asked for: each field comes out as it would converted at once.
    void fieldsReadLaterAreTheFieldsAsSent()
    {
        // Holds NULL, empty text, a quote, Cyrillic, a date and a decimal literal, so each
        // conversion is covered.
        const QString select = QStringLiteral(
            "select id, ime, prezime, status, stapka, cast('2022-02-13' as date) d, 2.5 f from lica order by id");
        testing::runSql(QStringLiteral("INSERT INTO baza.lica (ime, prezime, status, stapka) VALUES"
                                       " (NULL, '', 0, 'Ќерамиди'), ('Марија', 'П', 1, NULL), ('', 'x''y', 12, '')"));
        // conn->query converts every field at once and gives the reference the lazily read fields
        // must equal.
        const db::ResultSet now = conn->query(select);
        db::Query q(*conn, "MyQuery1", select);
        q.open();
        QCOMPARE(q.rowCount(), 3);
        // Last row first: no field depends on one read before it.
        for (int r = q.rowCount() - 1; r >= 0; --r)
            for (int c = q.columns().size() - 1; c >= 0; --c)
                QCOMPARE(q.value(r, c), now.rows[r][c]);
        // NULL ime stays null while the empty prezime is empty text, so null and empty stay
        // distinct after conversion.
        QVERIFY(q.value(0, 1).isNull());
        QCOMPARE(q.value(0, 2), Value::text(""));
        QCOMPARE(q.value(1, 1), Value::text("Марија"));
        QCOMPARE(q.value(0, 5), Value::date(QDate(2022, 2, 13)));
        QCOMPARE(q.value(2, 6), Value::fractional(2.5));
    }

    // The failures callers act on arrive as their own kinds, still carrying
    // the server's number, SQLSTATE and the failing statement.
    void failuresArriveByKind_data()
    {
        // The number 0 in a row means no error number is compared; the killed session has no fixed
        // one.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<unsigned>("number");
        QTest::newRow("no such table") << "NoSuchTable"
                                       << "select * from nema" << 1146u;
        QTest::newRow("no such column") << "NoSuchColumn"
                                        << "select nema from korisnik" << 1054u;
        QTest::newRow("duplicate key") << "DuplicateKey"
                                       << "insert into korisnik_kluc (ime) values ('a'), ('a')" << 1062u;
        QTest::newRow("lock wait") << "LockWaitTimeout"
                                   << "insert into zaklucena values (1)" << 1205u;
        QTest::newRow("session killed") << "ConnectionLost"
                                        << "select 1" << 0u;
        QTest::newRow("other") << "Error"
                               << "select 1 frm dual" << 1064u;
    }
    void failuresArriveByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, statement);
        QFETCH(unsigned, number);
        // korisnik_kluc has a primary key, so inserting 'a' twice in one statement fails with
        // 1062. zaklucena is InnoDB so it can be locked by the other connection below.
        testing::runSql("DROP TABLE IF EXISTS korisnik_kluc, zaklucena;"
                        "CREATE TABLE korisnik_kluc (ime varchar(5) PRIMARY KEY) ENGINE=MyISAM;"
                        "CREATE TABLE zaklucena (x int) ENGINE=InnoDB;",
                        "baza");
        // A separate session keeps the kill and the lock wait away from conn. other is a second
        // connection that takes the lock or issues the KILL.
        db::Connection session("MyConnection1", db::Settings::connection("baza"));
        std::unique_ptr<db::Connection> other = testing::connect("baza");
        // The command is built before the lock or kill and executed after it.
        db::Command c(session, "c", statement);
        if (kind == QLatin1String("LockWaitTimeout")) {
            // Sets the session's wait to one second so the blocked insert fails quickly with 1205.
            db::Command(session, "w", "SET SESSION lock_wait_timeout=1").execute();
            other->execute("LOCK TABLES zaklucena WRITE");
        } else if (kind == QLatin1String("ConnectionLost")) {
            // Ends session on the server; its next execute finds the connection gone.
            other->execute("KILL " + testing::scalar(session, "SELECT CONNECTION_ID()"));
        }
        // Maps the caught error to the name of the first subclass it matches, or "Error" when none
        // does.
        const auto kindOf = [](const db::Error& e) -> QString {
            if (dynamic_cast<const db::NoSuchTable*>(&e))
                return "NoSuchTable";
            if (dynamic_cast<const db::NoSuchColumn*>(&e))
                return "NoSuchColumn";
            if (dynamic_cast<const db::DuplicateKey*>(&e))
                return "DuplicateKey";
            if (dynamic_cast<const db::LockWaitTimeout*>(&e))
                return "LockWaitTimeout";
            if (dynamic_cast<const db::ConnectionLost*>(&e))
                return "ConnectionLost";
            return "Error";
        };
        try {
            c.execute();
            QFAIL("no error");
        } catch (const db::Error& e) {
            QCOMPARE(kindOf(e), kind);
            if (number != 0)
                QCOMPARE(e.errorNumber(), number);
            QVERIFY(!e.sqlState().isEmpty());
            // statementHolder is the name the Command was given, "c".
            QCOMPARE(e.statementHolder(), QStringLiteral("c"));
        }
        // Frees zaklucena, which other still holds.
        if (kind == QLatin1String("LockWaitTimeout"))
            other->execute("UNLOCK TABLES");
    }

    void serverErrorsCarryTheServersText()
    {
        // ime already exists in lica, and the server's own message comes through as the error
        // text.
        db::Command c(*conn, "c", "ALTER TABLE lica ADD COLUMN `ime` int");
        expectError([&] { c.execute(); }, "Duplicate column name 'ime'");
        // Same settings as baza but on port 1, where the test expects no server. The error must
        // still name the host.
        db::Connection down("x", [] {
            auto s = db::Settings::connection("baza");
            s.port = 1;
            return s;
        }());
        try {
            down.connect();
            QFAIL("connected to port 1");
        } catch (const db::Error& e) {
            QVERIFY2(e.text().contains("127.0.0.1"), qPrintable(e.text()));
        }
    }
};

QTEST_GUILESS_MAIN(DbAccessTest)
#include "test_dbaccess.moc"
