// The persons model without its window: cached changes sent to the
// throwaway server, where other sessions change the same rows meanwhile.

#include "dbaccess/settings.h"
#include "persons-editor/personsmodel.h"
#include "support/testserver.h"

#include <QTest>

using db::Value;
using persons::Conflict;
using persons::PersonsModel;

namespace {

// The statement that reads row 4 back by its key alone; the first test expects it after an update
// that found no row, and the reload test expects it from reloadRow().
const QString rowFour = QStringLiteral("SELECT `id`, `ime`, `prezime`, `status`, `stapka` FROM `lica` WHERE `id`=4");

// Builds a model named "MyQuery1" on the given connection and statement, with ime as its one shown
// column; each test opens the model itself.
std::unique_ptr<PersonsModel> modelOf(db::Connection& connection, const QString& statement)
{
    return std::make_unique<PersonsModel>(
        connection, QStringLiteral("MyQuery1"), statement,
        QList<PersonsModel::ShownColumn>{{QStringLiteral("ime"), QStringLiteral("име")}});
}

// Gives the named column of the current row a text, as a field does.
void set(PersonsModel& model, const QString& column, const QString& text)
{
    model.setValue(model.currentRow(), model.columnIndex(column), Value::text(text));
}

} // namespace

class PersonsModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<db::Connection> conn;

private slots:
    void initTestCase()
    {
        testing::useSandboxServer();
        // Created once for all tests; cp1251 is the character set the Cyrillic values in the tests
        // are stored in.
        testing::runSql(QStringLiteral("CREATE DATABASE IF NOT EXISTS baza CHARACTER SET cp1251;"));
    }

    void init()
    {
        // Runs before each test, so every test starts from an empty table; prezime is unique and
        // NOT NULL with default '-', and status defaults to 1, which the first test reads back as
        // "5|NULL|-|1".
        testing::runSql(QStringLiteral(
            "DROP TABLE IF EXISTS baza.lica;"
            "CREATE TABLE baza.lica (id int(11) NOT NULL AUTO_INCREMENT PRIMARY KEY, ime varchar(30) NULL,"
            " prezime varchar(10) NOT NULL DEFAULT '-', status int(1) NOT NULL DEFAULT '1', stapka varchar(10) NULL,"
            " UNIQUE KEY (prezime)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;"));
        // A new connection for each test, replacing the one the previous test used.
        conn = testing::connect();
    }

    void cachedChangesGoOutAsTheStatementsOfTheirColumns()
    {
        // Only rows 3 and 4 match the model's id>2, so the model holds two stored rows; row 1
        // stays outside it.
        testing::runSql("insert into baza.lica (id, ime, prezime) values (1,'admin','a'),(3,'Ана','b'),(4,'Иван','c')");
        // The recorder starts before open(), so the comparison below skips its first recorded
        // statement with mid(1).
        testing::StatementRecorder log;
        auto q = modelOf(*conn, "select * FROM lica where id>2");
        q->open();

        // An untouched new row is dropped by the next append or a move, kept by a save.
        q->appendRow();
        // The second append drops the first untouched new row, so the count is 2 stored rows plus
        // 1 new row, that is 3.
        q->appendRow();
        QCOMPARE(q->rowCount(), 3);
        // A changed row sends only its changed columns. Someone else storing
        // the same value meanwhile is no failure: the row is still found.
        q->moveTo(0);
        // Moving away drops the untouched new row: 2 rows again.
        QCOMPARE(q->rowCount(), 2);
        set(*q, "prezime", "bb");
        q->moveTo(1);
        set(*q, "ime", "Јован");
        // Another session stores the same value first, so the UPDATE's `ime`='Иван' condition
        // matches nothing; the model then reads the row with rowFour, finds 'Јован' and counts the
        // change as stored.
        testing::runSql("update baza.lica set ime='Јован' where id=4");
        // This new row is left untouched but is still there at saveChanges(), which sends it as an
        // INSERT with an empty column list.
        q->appendRow();
        q->saveChanges();
        // The row is found by its key and by the old value of each changed
        // column; the row that now holds the very value sent is read back
        // and counts as stored.
        QCOMPARE(log.statements().mid(1),
                 (QStringList{"UPDATE `lica` SET `prezime`='bb' WHERE `id`=3 AND `prezime`='b'",
                              "UPDATE `lica` SET `ime`='Јован' WHERE `id`=4 AND `ime`='Иван'", rowFour,
                              "INSERT INTO `lica` () VALUES ()"}));
        // The new row takes id 5 from AUTO_INCREMENT and the table defaults for every column.
        QCOMPARE(testing::rows(*conn, "select id, ime, prezime, status from lica where id=5"),
                 QStringList{"5|NULL|-|1"});
        QVERIFY(!q->hasUnappliedChanges());
    }

    void changesOfRowsOthersChangedMeanwhile_data()
    {
        // Each case has the other session's statement, whether the model deletes row 1 or changes
        // its ime, the conflict expected on save, and the table afterwards as id|ime|prezime.
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<Conflict>("conflict");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("change, row deleted")
            << "delete from baza.lica where id=4" << false << Conflict::DeletedElsewhere << QStringList{"3|a|n1"};
        QTest::newRow("change, same column changed") << "update baza.lica set ime='Туѓо' where id=4" << false
                                                     << Conflict::ChangedElsewhere << QStringList{"3|a|n1", "4|Туѓо|b"};
        QTest::newRow("change, other column changed") << "update baza.lica set prezime='c' where id=4" << false
                                                      << Conflict::None << QStringList{"3|a|n1", "4|Мое|c"};
        QTest::newRow("deletion, row deleted")
            << "delete from baza.lica where id=4" << true << Conflict::None << QStringList{"3|a|n1"};
        // Deleting needs no old values to match, so a row changed elsewhere is still deleted
        // without conflict.
        QTest::newRow("deletion, row changed")
            << "update baza.lica set ime='Туѓо' where id=4" << true << Conflict::None << QStringList{"3|a|n1"};
    }
    void changesOfRowsOthersChangedMeanwhile()
    {
        QFETCH(QString, elsewhere);
        QFETCH(bool, deleting);
        QFETCH(Conflict, conflict);
        QFETCH(QStringList, stored);
        testing::runSql("insert into baza.lica (id, ime, prezime) values (3,'a','a'),(4,'b','b')");
        auto q = modelOf(*conn, "select * FROM lica where id>2");
        q->open();
        q->moveTo(1);
        if (deleting)
            q->deleteRow();
        else
            set(*q, "ime", "Мое");
        // The other session acts after the model has cached its change to row 1 (id 4) and before
        // anything is sent.
        testing::runSql(elsewhere);
        q->moveTo(0);
        set(*q, "prezime", "n1"); // goes out after the failing change
        if (conflict == Conflict::None) {
            q->saveChanges();
        } else {
            try {
                q->saveChanges();
                QFAIL("no conflict");
            } catch (const persons::UpdateConflict& e) {
                // One conflicting row is reported: model row 1, with the kind the case expects.
                QCOMPARE(e.text(), "Update failed. Found 0 records.");
                QCOMPARE(e.rows().size(), 1);
                QCOMPARE(e.rows().first().row, 1);
                QCOMPARE(e.rows().first().conflict, conflict);
            }
        }
        QCOMPARE(testing::rows(*conn, "select id, ime, prezime from lica order by id"), stored);
        if (conflict == Conflict::None) {
            QVERIFY(!q->hasUnappliedChanges());
            return;
        }
        // The change stays, marked; sent again it overwrites (or finds the row gone again).
        QCOMPARE(q->conflict(1), conflict);
        QVERIFY(q->hasUnappliedChanges());
        testing::StatementRecorder log;
        if (conflict == Conflict::ChangedElsewhere) {
            q->saveChanges();
            // The retry matches the row by its key only, without the old value of ime, so it
            // overwrites the other session's 'Туѓо'.
            QCOMPARE(log.statements(), QStringList{"UPDATE `lica` SET `ime`='Мое' WHERE `id`=4"});
            QCOMPARE(testing::scalar(*conn, "select ime from lica where id=4"), "Мое");
            QCOMPARE(q->conflict(1), Conflict::None);
        } else {
            // Deleting a row known to be gone sends nothing.
            q->moveTo(1);
            // The model already knows id 4 is gone, so this deletion only removes the row locally,
            // leaving 1 row.
            q->deleteRow();
            q->saveChanges();
            QCOMPARE(log.statements(), QStringList());
            QCOMPARE(q->rowCount(), 1);
        }
        QVERIFY(!q->hasUnappliedChanges());
    }

    void reloadRowReadsTheRowAnewAndDropsItsChange()
    {
        testing::runSql("insert into baza.lica (id, ime, prezime) values (3,'a','a'),(4,'b','b')");
        auto q = modelOf(*conn, "select * FROM lica where id>2");
        q->open();
        q->moveTo(1);
        set(*q, "ime", "Мое");
        q->settle();
        // Another session changes row 4, which holds the model's cached change, and deletes row 3.
        testing::runSql("update baza.lica set ime='Туѓо' where id=4; delete from baza.lica where id=3");
        testing::StatementRecorder log;
        q->reloadRow();
        // Only the current row is read, by its key; the cached 'Мое' is replaced by the stored
        // 'Туѓо'.
        QCOMPARE(log.statements(), QStringList{rowFour});
        QCOMPARE(q->field("ime").toText(), "Туѓо");
        QVERIFY(!q->hasUnappliedChanges());
        q->moveTo(0);
        q->reloadRow(); // gone meanwhile: the row leaves the model
        QCOMPARE(q->rowCount(), 1);
        // The row that remains is the one with id 4.
        QCOMPARE(q->field("id"), Value::whole(4));
        QVERIFY(!q->hasUnappliedChanges());
    }

    // Not the alias, and not a column the statement computes.
    void aNewRowGoesToTheTableItsColumnsComeFrom()
    {
        // The table has the alias l and c is computed by concat, yet the INSERT is expected to
        // name the real table lica and only the column ime.
        auto q = modelOf(*conn, "SELECT l.id, l.ime, concat(l.ime, 'x') AS c FROM baza.lica AS l");
        q->open();
        testing::StatementRecorder log;
        q->appendRow();
        set(*q, "ime", "Нов");
        q->saveChanges();
        QCOMPARE(log.statements(), QStringList{"INSERT INTO `lica` (`ime`) VALUES ('Нов')"});
    }

    void aTableWithoutKeyIsUpdatedByItsFirstMatchingRow()
    {
        // The table has no key and holds two identical rows, so no statement can single out one of
        // them.
        testing::runSql("DROP DATABASE IF EXISTS test; CREATE DATABASE test;"
                        "CREATE TABLE test.ver (ver varchar(10)) ENGINE=MyISAM;"
                        "INSERT INTO test.ver VALUES ('21.11.05'),('21.11.05');");
        // A second connection, to the database test, used only by this model.
        db::Connection c2("MyConnection2", db::Settings::connection("test"));
        PersonsModel ver(c2, "ver", "select ver from ver", {{"ver", "верзија"}});
        ver.open();
        testing::StatementRecorder log;
        ver.editRow();
        set(ver, "ver", "22.02.13");
        ver.saveChanges();
        // With no key, the row is matched by the old value of each column, and LIMIT 1 changes
        // only one of the two identical rows, as the check below shows.
        QCOMPARE(log.statements(), QStringList{"UPDATE `ver` SET `ver`='22.02.13' WHERE `ver`='21.11.05' LIMIT 1"});
        auto t = testing::connect("test");
        QCOMPARE(testing::rows(*t, "select ver from ver order by ver"), (QStringList{"21.11.05", "22.02.13"}));
    }
};

QTEST_GUILESS_MAIN(PersonsModelTest)
#include "test_persons_model.moc"
