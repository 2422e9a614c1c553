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

    static void expectError(const std::function<void()>& work, const QString& text)
    {
        try {
            work();
        } catch (const db::Error& e) {
            QCOMPARE(e.text(), text);
            return;
        }
        QFAIL(qPrintable(QStringLiteral("no error, expected: ") + text));
    }

private slots:
    void initTestCase()
    {
        testing::useSandboxServer();
        testing::runSql(QStringLiteral(
            "DROP DATABASE IF EXISTS baza; DROP DATABASE IF EXISTS baza1;"
            "CREATE DATABASE baza CHARACTER SET cp1251; CREATE DATABASE baza1 CHARACTER SET cp1251;"
            "CREATE TABLE baza.korisnik (ime varchar(50), EMB varchar(10)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;"
            "CREATE TABLE baza1.marker (x int) ENGINE=MyISAM;"));
    }

    void init()
    {
        testing::runSql(QStringLiteral(
            "DROP TABLE IF EXISTS baza.lica;"
            "CREATE TABLE baza.lica (id int(11) NOT NULL AUTO_INCREMENT PRIMARY KEY, ime varchar(30) NULL,"
            " prezime varchar(10) NOT NULL DEFAULT '-', status int(1) NOT NULL DEFAULT '1', stapka varchar(10) NULL,"
            " UNIQUE KEY (prezime)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;"));
        conn = testing::connect();
    }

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
        db::Command c(*conn, "c", "update lica set ime=:i where ime=:i");
        QCOMPARE(c.parameterNames(), QStringList{"i"});
        c.bind(0, value);
        QCOMPARE(c.renderedText(), QString("update lica set ime=%1 where ime=%1").arg(literal));
        if (!value.isNull()) {
            // ...and the server reads back exactly the value sent.
            db::Command insert(*conn, "insert", "insert into lica (ime, prezime) values (:v, 'x')");
            insert.bind(0, value);
            insert.execute();
            QCOMPARE(testing::scalar(*conn, "select ime from lica"), value.toText());
        }
    }

    void fractionalNumbersTravelWithAFullStopUnderACommaLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        db::Command c(*conn, "c5", "update lica set stapka=:cstapka where prezime=:tar");
        c.bind(0, Value::fractional(6.5));
        c.bind(1, Value::text("x"));
        QCOMPARE(c.renderedText(), QString("update lica set stapka='6.5' where prezime='x'"));
        QLocale::setDefault(QLocale::c());
    }

    void markersFollowFirstAppearanceAndSkipQuotedColons()
    {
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
        testing::runSql("insert into baza.lica (ime, prezime) values ('a','1'),('b','2'),('b','3')");
        testing::StatementRecorder log;
        db::Query q(*conn, "q2", "select * from lica where ime=:tar");
        QCOMPARE(q.rowCount(), 0);
        q.bind(0, Value::text("a"));
        q.open();
        q.bind(0, Value::text("b"));
        q.open();
        QCOMPARE(log.statements().size(), 1);
        QCOMPARE(q.rowCount(), 1);
        q.reopen();
        QCOMPARE(log.statements().size(), 2);
        QCOMPARE(log.statements().last(), QString("select * from lica where ime='b'"));
        QCOMPARE(q.rowCount(), 2);
        QStringList walked;
        for (q.first(); !q.atEnd(); q.next())
            walked << q.field("PREZIME").toText();
        QCOMPARE(walked, (QStringList{"2", "3"}));
        expectError([&] { q.field("nope"); }, "q2: Field 'nope' not found");
        q.close();
        QCOMPARE(q.rowCount(), 0);
        QVERIFY(q.atEnd());
    }

    void probes()
    {
        db::Query emb(*conn, "qryKor", db::columnProbe("baza", "korisnik", "emb"));
        QCOMPARE(emb.text(),
                 QString("SELECT * FROM information_schema.columns WHERE table_schema='baza' "
                         "AND table_name='korisnik' AND column_name='emb'"));
        emb.reopen();
        QVERIFY(emb.present());
        db::Query other(*conn, "x", db::columnProbe("baza1", "korisnik", "emb"));
        other.reopen();
        QVERIFY(!other.present());
        db::Query schema(*conn, "qBaza1", db::schemaProbe("nosuchschema"));
        schema.open();
        QCOMPARE(schema.rowCount(), 0);
        QCOMPARE(db::schemaProbe("baza1"),
                 QString("SELECT * FROM information_schema.schemata WHERE schema_name='baza1'"));
    }

    void switchDatabaseSendsNothingWhenUnchanged()
    {
        testing::StatementRecorder log;
        conn->switchDatabase("baza");
        QCOMPARE(log.statements().size(), 0);
        conn->switchDatabase("baza1");
        conn->switchDatabase("baza1");
        QCOMPARE(log.statements(), QStringList{"USE `baza1`"});
        QCOMPARE(testing::scalar(*conn, "select database()"), QString("baza1"));
    }

    void setCredentialsKeepsTheSessionWhenUnchanged()
    {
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
        db::Query q(*conn, "MyQuery1", "select * FROM lica");
        q.open();
        q.appendRow();
        q.setField("ime", Value::text(name));
        q.applyUpdates();
        QCOMPARE(testing::scalar(*conn, "select hex(ime) from lica").left(14), QString("818DA38A8CBD8F"));
        q.reopen();
        QCOMPARE(q.field("ime").toText(), name);
    }

    void cachedUpdates()
    {
        testing::runSql("insert into baza.lica (id, ime, prezime) values (1,'admin','a'),(3,'Ана','b'),(4,'Иван','c')");
        testing::StatementRecorder log;
        db::Query q(*conn, "MyQuery1", "select * FROM lica where id>2");
        q.open();

        // An untouched new row is dropped by the next append or a move, kept by a save.
        q.appendRow();
        q.appendRow();
        QCOMPARE(q.rowCount(), 3);
        // A changed row sends only its changed columns. Someone else storing
        // the same value meanwhile is no failure: the row is still found.
        q.moveTo(0);
        QCOMPARE(q.rowCount(), 2);
        q.setField("prezime", Value::text("bb"));
        q.moveTo(1);
        q.setField("ime", Value::text("Јован"));
        testing::runSql("update baza.lica set ime='Јован' where id=4");
        q.appendRow();
        q.applyUpdates();
        // The row is found by its key and by the old value of each changed
        // column; the row that now holds the very value sent is read back
        // and counts as stored.
        QCOMPARE(log.statements().mid(1),
                 (QStringList{"UPDATE `lica` SET `prezime`='bb' WHERE `id`=3 AND `prezime`='b'",
                              "UPDATE `lica` SET `ime`='Јован' WHERE `id`=4 AND `ime`='Иван'",
                              "SELECT `id`, `ime`, `prezime`, `status`, `stapka` FROM `lica` WHERE `id`=4",
                              "INSERT INTO `lica` () VALUES ()"}));
        QCOMPARE(testing::rows(*conn, "select id, ime, prezime, status from lica where id=5"),
                 QStringList{"5|NULL|-|1"});

        // Deleting a pending new row sends nothing.
        log.clear();
        q.reopen();
        q.appendRow();
        q.setField("ime", Value::text("x"));
        q.deleteRow();
        q.applyUpdates();
        QCOMPARE(log.statements().size(), 1);
    }

    void changesOfRowsOthersChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<int>("conflict");
        QTest::addColumn<QStringList>("stored");
        const int none = int(db::Conflict::None);
        QTest::newRow("change, row deleted") << "delete from baza.lica where id=4" << false
                                             << int(db::Conflict::DeletedElsewhere) << QStringList{"3|a|n1"};
        QTest::newRow("change, same column changed")
            << "update baza.lica set ime='Туѓо' where id=4" << false << int(db::Conflict::ChangedElsewhere)
            << QStringList{"3|a|n1", "4|Туѓо|b"};
        QTest::newRow("change, other column changed")
            << "update baza.lica set prezime='c' where id=4" << false << none << QStringList{"3|a|n1", "4|Мое|c"};
        QTest::newRow("deletion, row deleted")
            << "delete from baza.lica where id=4" << true << none << QStringList{"3|a|n1"};
        QTest::newRow("deletion, row changed")
            << "update baza.lica set ime='Туѓо' where id=4" << true << none << QStringList{"3|a|n1"};
    }
    void changesOfRowsOthersChangedMeanwhile()
    {
        QFETCH(QString, elsewhere);
        QFETCH(bool, deleting);
        QFETCH(int, conflict);
        QFETCH(QStringList, stored);
        testing::runSql("insert into baza.lica (id, ime, prezime) values (3,'a','a'),(4,'b','b')");
        db::Query q(*conn, "MyQuery1", "select * FROM lica where id>2");
        q.open();
        q.moveTo(1);
        if (deleting)
            q.deleteRow();
        else
            q.setField("ime", Value::text("Мое"));
        testing::runSql(elsewhere);
        q.moveTo(0);
        q.setField("prezime", Value::text("n1")); // goes out after the failing change
        if (conflict == int(db::Conflict::None)) {
            q.applyUpdates();
        } else {
            try {
                q.applyUpdates();
                QFAIL("no conflict");
            } catch (const db::UpdateConflict& e) {
                QCOMPARE(e.text(), "Update failed. Found 0 records.");
                QCOMPARE(e.rows().size(), 1);
                QCOMPARE(e.rows().first().row, 1);
                QCOMPARE(int(e.rows().first().conflict), conflict);
            }
        }
        QCOMPARE(testing::rows(*conn, "select id, ime, prezime from lica order by id"), stored);
        if (conflict == int(db::Conflict::None)) {
            QVERIFY(!q.hasUnappliedChanges());
            return;
        }
        // The change stays, marked; sent again it overwrites (or finds the row gone again).
        QCOMPARE(int(q.conflict(1)), conflict);
        QVERIFY(q.hasUnappliedChanges());
        testing::StatementRecorder log;
        if (conflict == int(db::Conflict::ChangedElsewhere)) {
            q.applyUpdates();
            QCOMPARE(log.statements(), QStringList{"UPDATE `lica` SET `ime`='Мое' WHERE `id`=4"});
            QCOMPARE(testing::scalar(*conn, "select ime from lica where id=4"), "Мое");
            QCOMPARE(int(q.conflict(1)), int(db::Conflict::None));
        } else {
            // Deleting a row known to be gone sends nothing.
            q.moveTo(1);
            q.deleteRow();
            q.applyUpdates();
            QCOMPARE(log.statements(), QStringList());
            QCOMPARE(q.rowCount(), 1);
        }
        QVERIFY(!q.hasUnappliedChanges());
    }

    void reloadRowReadsTheRowAnewAndDropsItsChange()
    {
        testing::runSql("insert into baza.lica (id, ime, prezime) values (3,'a','a'),(4,'b','b')");
        db::Query q(*conn, "MyQuery1", "select * FROM lica where id>2");
        q.open();
        q.moveTo(1);
        q.setField("ime", Value::text("Мое"));
        q.settle();
        testing::runSql("update baza.lica set ime='Туѓо' where id=4; delete from baza.lica where id=3");
        testing::StatementRecorder log;
        q.reloadRow();
        QCOMPARE(log.statements(),
                 QStringList{"SELECT `id`, `ime`, `prezime`, `status`, `stapka` FROM `lica` WHERE `id`=4"});
        QCOMPARE(q.field("ime").toText(), "Туѓо");
        QVERIFY(!q.hasUnappliedChanges());
        q.moveTo(0);
        q.reloadRow(); // gone meanwhile: the row leaves the query
        QCOMPARE(q.rowCount(), 1);
        QCOMPARE(q.field("id"), Value::whole(4));
        QVERIFY(!q.hasUnappliedChanges());
    }

    void theTableComesFromTheColumnsAndLengthsCountCharacters()
    {
        testing::runSql("alter table baza.lica add column u varchar(12) character set utf8 null");
        db::Query q(*conn, "MyQuery1", "SELECT l.id, l.ime, l.u, concat(l.ime, 'x') AS c FROM baza.lica AS l");
        q.open();
        QCOMPARE(q.columns().at(0).table, "lica");
        QCOMPARE(q.columns().at(3).table, QString());
        QCOMPARE(q.columns().at(1).characters, 30);
        QCOMPARE(q.columns().at(2).characters, 12);
        testing::StatementRecorder log;
        q.appendRow();
        q.setField("ime", Value::text("Нов"));
        q.applyUpdates();
        QCOMPARE(log.statements(), QStringList{"INSERT INTO `lica` (`ime`) VALUES ('Нов')"});
    }

    void aSecondSaveAfterAPartialFailureStoresNothingTwice()
    {
        testing::runSql("insert into baza.lica (id, ime, prezime) values (3,'a','taken')");
        db::Query q(*conn, "MyQuery1", "select * FROM lica where id>2");
        q.open();
        q.appendRow();
        q.setField("prezime", Value::text("new1"));
        q.appendRow();
        q.setField("prezime", Value::text("taken")); // duplicate of a unique column
        q.appendRow();
        q.setField("prezime", Value::text("new3"));
        expectError([&] { q.applyUpdates(); }, "Duplicate entry 'taken' for key 'prezime'");
        QCOMPARE(testing::scalar(*conn, "select count(*) from lica"), QString("2"));
        q.setValue(2, q.columnIndex("prezime"), Value::text("new2"));
        testing::StatementRecorder log;
        q.applyUpdates();
        QCOMPARE(log.statements().size(), 2);
        QCOMPARE(testing::rows(*conn, "select prezime from lica order by id"),
                 (QStringList{"taken", "new1", "new2", "new3"}));
    }

    void emptyResults()
    {
        db::Query q(*conn, "MyQuery1", "select * FROM lica where id>2");
        expectError([&] { q.deleteRow(); }, "MyQuery1: Cannot perform this operation on a closed dataset");
        q.open();
        QVERIFY(q.atEnd());
        QVERIFY(q.field("ime").isNull());
        expectError([&] { q.deleteRow(); }, "MyQuery1: Cannot perform this operation on an empty dataset");
        // Editing an empty result starts a new row, which the save inserts.
        q.editRow();
        q.setField("ime", Value::text("Марија"));
        q.applyUpdates();
        QCOMPARE(testing::scalar(*conn, "select ime from lica"), QString("Марија"));
    }

    // A query keeps its rows as the server sent them and converts a field
    // when it is asked for: each field comes out as it would converted at once.
    void fieldsReadLaterAreTheFieldsAsSent()
    {
        const QString select = QStringLiteral(
            "select id, ime, prezime, status, stapka, cast('2022-02-13' as date) d, 2.5 f from lica order by id");
        testing::runSql(QStringLiteral("INSERT INTO baza.lica (ime, prezime, status, stapka) VALUES"
                                       " (NULL, '', 0, 'Ќерамиди'), ('Марија', 'П', 1, NULL), ('', 'x''y', 12, '')"));
        const db::ResultSet now = conn->query(select);
        db::Query q(*conn, "MyQuery1", select);
        q.open();
        QCOMPARE(q.rowCount(), 3);
        // Last row first: no field depends on one read before it.
        for (int r = q.rowCount() - 1; r >= 0; --r)
            for (int c = q.columns().size() - 1; c >= 0; --c)
                QCOMPARE(q.value(r, c), now.rows[r][c]);
        QVERIFY(q.value(0, 1).isNull());
        QCOMPARE(q.value(0, 2), Value::text(""));
        QCOMPARE(q.value(1, 1), Value::text("Марија"));
        QCOMPARE(q.value(0, 5), Value::date(QDate(2022, 2, 13)));
        QCOMPARE(q.value(2, 6), Value::fractional(2.5));
    }

    void aTableWithoutKeyIsUpdatedByItsFirstMatchingRow()
    {
        testing::runSql("DROP DATABASE IF EXISTS test; CREATE DATABASE test;"
                        "CREATE TABLE test.ver (ver varchar(10)) ENGINE=MyISAM;"
                        "INSERT INTO test.ver VALUES ('21.11.05'),('21.11.05');");
        db::Connection c2("MyConnection2", db::Settings::connection("test"));
        db::Query ver(c2, "ver", "select ver from ver");
        ver.open();
        ver.editRow();
        ver.setField("ver", Value::text("22.02.13"));
        ver.applyUpdates();
        auto t = testing::connect("test");
        QCOMPARE(testing::rows(*t, "select ver from ver order by ver"), (QStringList{"21.11.05", "22.02.13"}));
    }

    // The failures callers act on arrive as their own kinds, still carrying
    // the server's number, SQLSTATE and the failing statement.
    void failuresArriveByKind_data()
    {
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
        testing::runSql("DROP TABLE IF EXISTS korisnik_kluc, zaklucena;"
                        "CREATE TABLE korisnik_kluc (ime varchar(5) PRIMARY KEY) ENGINE=MyISAM;"
                        "CREATE TABLE zaklucena (x int) ENGINE=InnoDB;",
                        "baza");
        db::Connection session("MyConnection1", db::Settings::connection("baza"));
        std::unique_ptr<db::Connection> other = testing::connect("baza");
        db::Command c(session, "c", statement);
        if (kind == QLatin1String("LockWaitTimeout")) {
            db::Command(session, "w", "SET SESSION lock_wait_timeout=1").execute();
            other->execute("LOCK TABLES zaklucena WRITE");
        } else if (kind == QLatin1String("ConnectionLost")) {
            other->execute("KILL " + testing::scalar(session, "SELECT CONNECTION_ID()"));
        }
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
            QCOMPARE(e.statementHolder(), QStringLiteral("c"));
        }
        if (kind == QLatin1String("LockWaitTimeout"))
            other->execute("UNLOCK TABLES");
    }

    void serverErrorsCarryTheServersText()
    {
        db::Command c(*conn, "c", "ALTER TABLE lica ADD COLUMN `ime` int");
        expectError([&] { c.execute(); }, "Duplicate column name 'ime'");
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
