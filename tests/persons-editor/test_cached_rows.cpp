// The cached rows of the persons window without a server: a sequence of
// edits, and the statements the saves send.

#include "persons-editor/cachedrows.h"

#include <QRegularExpression>
#include <QTest>
#include <mysql.h>
#include <optional>

using db::Column;
using db::Value;
using persons::CachedRows;

namespace {

// Builds a column of table "lica" with the given type and flags. The name is read as Latin-1,
// which suits only the ASCII column names used here.
Column column(const char* name, int type, unsigned flags = 0)
{
    Column c;
    c.name = QLatin1String(name);
    c.table = QStringLiteral("lica");
    c.type = type;
    c.flags = flags;
    return c;
}

// The four columns, in the order of each row in asRead. Only id carries key flags, and the
// expected statements find stored rows by "`id`=N".
const QList<Column> columns{
    column("id", MYSQL_TYPE_LONG, PRI_KEY_FLAG | AUTO_INCREMENT_FLAG | NOT_NULL_FLAG),
    column("ime", MYSQL_TYPE_VAR_STRING),
    column("prezime", MYSQL_TYPE_VAR_STRING),
    column("user", MYSQL_TYPE_VAR_STRING),
};
// The persons as loaded: row 0 has id 3 and row 1 has id 4, which is why steps such as "edit 1"
// address person 4. user is null in both rows, so changes to user expect "`user` IS NULL" in their
// WHERE.
const QList<QList<Value>> asRead{
    {Value::whole(3), Value::text("Марија"), Value::text("Петровска"), Value()},
    {Value::whole(4), Value::text("Горан"), Value::text("Стојановски"), Value()},
};
// lastId_ starts one below this, so the first INSERT of a test gets id 10. The "stored new row"
// case expects that id in "WHERE `id`=10".
const quint64 firstNewId = 10;

// Takes the statements of a save as the table of the two persons above
// would, where other users may have deleted or changed a person since it
// was read: a row it no longer holds as read is not found.
class TableOfTwo : public persons::ChangeWriter {
public:
    // Every statement received by execute or query, in order. run also appends a "! message" line
    // for each save that throws, so one list shows where a save stopped.
    QStringList sent;
    // Person by id as others left it; nullopt for one they deleted.
    QMap<qint64, std::optional<QList<Value>>> elsewhere;
    // Values a unique key already holds.
    QStringList taken;
    // The change statement (counted from 1) that meets a lost connection; 0: none.
    int cutAt = 0;

    // Returns the count of rows a statement touched, or throws as the server would. The statement
    // is recorded first, so a refused or cut statement still appears in sent.
    quint64 execute(const QString& statement) override
    {
        sent << statement;
        // Counts down on every call, so "cutAt 2" throws on the second execute after the step.
        // Starting from 0, it goes negative and does not reach 0 again.
        if (--cutAt == 0)
            throw db::Error(QStringLiteral("Lost connection to server during query"))
                .withCode(2013, QStringLiteral("HY000"));
        // Any statement holding a taken value in quoted form is refused with code 1062, whether it
        // is an INSERT or an UPDATE.
        for (const QString& value : std::as_const(taken))
            if (statement.contains(quote(value)))
                throw db::Error(QStringLiteral("Duplicate entry '%1' for key 'uq_user'").arg(value))
                    .withCode(1062, QStringLiteral("23000"));
        // An INSERT hands out the next id, 10, 11 and so on, and reports one row.
        if (statement.startsWith(QLatin1String("INSERT"))) {
            ++lastId_;
            return 1;
        }
        // A person nobody touched elsewhere counts as found.
        const auto other = elsewhere.find(idIn(statement));
        if (other == elsewhere.end())
            return 1;
        // A deleted person gives 0. A changed one gives 1 only if every quoted condition still
        // holds. For example, after "changedElsewhere 1 prezime=…", an UPDATE conditioned on ime
        // alone still finds person 4.
        return other->has_value() && matches(statement, **other) ? 1 : 0;
    }
    // Before any INSERT this is firstNewId - 1, that is 9.
    quint64 lastInsertId() override { return lastId_; }
    // Answers a re-read by id. The result is the row as others left it, no row for a deleted
    // person, or the row as first read when nothing happened elsewhere.
    db::ResultSet query(const QString& statement) override
    {
        sent << statement;
        const qint64 id = idIn(statement);
        db::ResultSet result{columns, {}};
        if (elsewhere.contains(id)) {
            if (elsewhere[id])
                result.rows << *elsewhere[id];
        } else {
            for (const QList<Value>& row : asRead)
                if (row.first().asWhole() == id)
                    result.rows << row;
        }
        return result;
    }
    // Wraps the text in single quotes and escapes inner quotes with a backslash. The taken check
    // searches statements for values in this same form.
    QString quote(const QString& text) override
    {
        QString escaped = text;
        escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + escaped + QLatin1Char('\'');
    }

private:
    // True when every "`column`='text'" of the statement's WHERE holds for the row.
    static bool matches(const QString& statement, const QList<Value>& row)
    {
        // Matches only "`column`='text'" pairs. Conditions such as "`id`=4" or "`user` IS NULL"
        // are therefore never checked here.
        static const QRegularExpression condition(QStringLiteral("`(\\w+)`='([^']*)'"));
        // Taking the text from " WHERE " on keeps the SET assignments from being read as
        // conditions.
        const QString where = statement.mid(statement.indexOf(QLatin1String(" WHERE ")));
        for (const QRegularExpressionMatch& m : condition.globalMatch(where)) {
            // A condition on a column outside columns is ignored. Values are compared through
            // displayText.
            for (int c = 0; c < columns.size(); ++c)
                if (columns[c].name == m.captured(1) && row[c].displayText() != m.captured(2))
                    return false;
        }
        return true;
    }
    static qint64 idIn(const QString& statement)
    {
        // When no "`id`=N" is present, the empty capture converts to 0, which is neither person's
        // id.
        static const QRegularExpression id(QStringLiteral("`id`=(\\d+)"));
        return id.match(statement).captured(1).toLongLong();
    }
    quint64 lastId_ = firstNewId - 1;
};

// Runs one step of a sequence such as "edit 1 ime=Ана" on the rows.
void run(const QString& step, CachedRows& rows, TableOfTwo& table)
{
    // Words are split on single spaces, so no value in a step can hold a space.
    const QStringList words = step.split(QLatin1Char(' '));
    const QString& verb = words.first();
    // Splits "column=text" at the first '=' and resolves the column through rows.columnIndex. The
    // value is always text.
    const auto assignment = [&](const QString& word) {
        const qsizetype at = word.indexOf(QLatin1Char('='));
        return std::pair{rows.columnIndex(word.left(at)), Value::text(word.mid(at + 1))};
    };
    if (verb == QLatin1String("edit")) { // edit <row> <column>=<text>
        const auto [c, value] = assignment(words[2]);
        rows.setValue(words[1].toInt(), c, value);
    } else if (verb == QLatin1String("set")) { // set <column>=<text>, in the current row
        const auto [c, value] = assignment(words[1]);
        rows.setValue(rows.currentRow(), c, value);
    } else if (verb == QLatin1String("append")) {
        rows.appendRow();
    } else if (verb == QLatin1String("move")) {
        // Moves the current row to a row index, not to an id.
        rows.moveTo(words[1].toInt());
    } else if (verb == QLatin1String("delete")) {
        rows.deleteRow();
    } else if (verb == QLatin1String("cancel")) {
        rows.cancel();
    } else if (verb == QLatin1String("settle")) {
        rows.settle();
    } else if (verb == QLatin1String("reload")) {
        rows.reloadRow(table);
    } else if (verb == QLatin1String("save")) {
        // A SaveStopped line adds the counts of stored and waiting changes the exception reports.
        // Any other db::Error records only its message.
        try {
            rows.save(table);
        } catch (const persons::SaveStopped& e) {
            table.sent << QStringLiteral("! %1 (%2 stored, %3 waiting)")
                              .arg(e.message())
                              .arg(e.stored().size())
                              .arg(e.waiting().size());
        } catch (const db::Error& e) {
            table.sent << QStringLiteral("! ") + e.message();
        }
    } else if (verb == QLatin1String("cutAt")) { // cutAt <n>: the n-th change from now meets a lost connection
        // The count starts at the next execute, not at the start of the save.
        table.cutAt = words[1].toInt();
    } else if (verb == QLatin1String("taken")) { // taken <text>: a unique key holds it
        table.taken << words[1];
    } else if (verb == QLatin1String("deletedElsewhere")) { // deletedElsewhere <id>
        // Takes a person id, not a row index.
        table.elsewhere[words[1].toLongLong()] = std::nullopt;
    } else if (verb == QLatin1String("changedElsewhere")) { // changedElsewhere <row> <column>=<text>
        // Takes a row index. It copies that row as read, changes one column, and files the copy
        // under the row's id.
        QList<Value> row = asRead[words[1].toInt()];
        const auto [c, value] = assignment(words[2]);
        row[c] = value;
        table.elsewhere[row.first().asWhole()] = row;
    } else {
        // QFAIL returns from run, so an unknown step ends the test as failed.
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
    }
}

// The re-read the expected lists show after an UPDATE of person 4 finds 0 records.
const QString readPerson4 = QStringLiteral("SELECT `id`, `ime`, `prezime`, `user` FROM `lica` WHERE `id`=4");

} // namespace

class CachedRowsTest : public QObject {
    Q_OBJECT

private slots:
    // Each case gives the steps run, every statement and "!" line sent, and whether changes remain
    // cached afterwards.
    void editsBecomeTheStatementsOfASave_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("unsaved"); // changes still cached at the end
        QTest::newRow("nothing changed") << QStringList{"save"} << QStringList() << false;
        QTest::newRow("a new row nobody typed into, saved: a row of defaults")
            << QStringList{"append", "save"} << QStringList{"INSERT INTO `lica` () VALUES ()"} << false;
        QTest::newRow("a new row nobody typed into, left: dropped")
            << QStringList{"append", "move 0", "save"} << QStringList() << false;
        QTest::newRow("a new row names only the columns typed")
            << QStringList{"append", "set prezime=Ристова", "save"}
            << QStringList{"INSERT INTO `lica` (`prezime`) VALUES ('Ристова')"} << false;
        QTest::newRow("two new rows, the second untouched")
            << QStringList{"append", "set ime=Ана", "append", "save"}
            << QStringList{"INSERT INTO `lica` (`ime`) VALUES ('Ана')", "INSERT INTO `lica` () VALUES ()"} << false;
        // Person 4 was edited first, so its UPDATE comes first. Both of its edits go in one
        // statement, and the WHERE names only the changed columns with their values as read.
        QTest::newRow("changes go in the order made, one statement a row")
            << QStringList{"edit 1 ime=Г", "edit 0 prezime=П", "edit 1 prezime=С", "save"}
            << QStringList{"UPDATE `lica` SET `ime`='Г', `prezime`='С'"
                           " WHERE `id`=4 AND `ime`='Горан' AND `prezime`='Стојановски'",
                           "UPDATE `lica` SET `prezime`='П' WHERE `id`=3 AND `prezime`='Петровска'"}
            << false;
        QTest::newRow("a change taken back") << QStringList{"edit 0 ime=Х", "cancel", "save"} << QStringList() << false;
        QTest::newRow("a value typed back to the one read")
            << QStringList{"edit 0 ime=Х", "edit 0 ime=Марија", "save"} << QStringList() << false;
        QTest::newRow("a new row deleted, then the person shown next")
            << QStringList{"append", "set ime=Ана", "delete", "delete", "save"}
            << QStringList{"DELETE FROM `lica` WHERE `id`=4"} << false;
        QTest::newRow("a changed person deleted: found by what was read, not sent changed")
            << QStringList{"edit 1 ime=Г", "settle", "delete", "save"} << QStringList{"DELETE FROM `lica` WHERE `id`=4"}
            << false;
        QTest::newRow("a stored new row is changed by the id the server gave it")
            << QStringList{"append", "set ime=Ана", "save", "edit 2 prezime=Р", "save"}
            << QStringList{"INSERT INTO `lica` (`ime`) VALUES ('Ана')",
                           "UPDATE `lica` SET `prezime`='Р' WHERE `id`=10 AND `prezime` IS NULL"}
            << false;
        // The first save finds 0 records for person 4, re-reads it, still sends the INSERT, then
        // reports the failure. The second save drops the conditions on what was read and keeps
        // only the id. With the person gone, it fails again and the change stays cached.
        QTest::newRow("deleted elsewhere: the rest is sent, the change stays; saved again it overwrites")
            << QStringList{"edit 1 ime=Ѓорѓи", "append", "set ime=Нов", "deletedElsewhere 4", "save", "save"}
            << QStringList{"UPDATE `lica` SET `ime`='Ѓорѓи' WHERE `id`=4 AND `ime`='Горан'",
                           readPerson4,
                           "INSERT INTO `lica` (`ime`) VALUES ('Нов')",
                           "! Update failed. Found 0 records.",
                           "UPDATE `lica` SET `ime`='Ѓорѓи' WHERE `id`=4",
                           readPerson4,
                           "! Update failed. Found 0 records."}
            << true;
        QTest::newRow("deleted elsewhere and deleted here: simply gone")
            << QStringList{"move 1", "delete", "deletedElsewhere 4", "save"}
            << QStringList{"DELETE FROM `lica` WHERE `id`=4"} << false;
        // After the conflict, reload reads person 4 again. The second save then sends nothing and
        // no change remains.
        QTest::newRow("changed elsewhere, then read anew")
            << QStringList{"edit 1 ime=Ѓорѓи", "changedElsewhere 1 ime=Туѓо", "save", "reload", "save"}
            << QStringList{"UPDATE `lica` SET `ime`='Ѓорѓи' WHERE `id`=4 AND `ime`='Горан'", readPerson4,
                           "! Update failed. Found 0 records.", readPerson4}
            << false;
        // The taken user refuses only the INSERT, while the UPDATE still goes through. Once the
        // value is retyped, the second save sends only that INSERT.
        QTest::newRow("a refused row does not stop the others; saved again, it alone goes")
            << QStringList{"append", "set user=marija", "edit 1 prezime=Н", "taken marija", "save", "edit 2 user=ana",
                           "save"}
            << QStringList{"INSERT INTO `lica` (`user`) VALUES ('marija')",
                           "UPDATE `lica` SET `prezime`='Н' WHERE `id`=4 AND `prezime`='Стојановски'",
                           "! Duplicate entry 'marija' for key 'uq_user'", "INSERT INTO `lica` (`user`) VALUES ('ana')"}
            << false;
        // Both saves send the same UPDATE, still conditioned on the value read, and the change
        // stays cached.
        QTest::newRow("a refused change of a stored row is sent again as a change of what was read")
            << QStringList{"edit 0 user=marija", "taken marija", "save", "save"}
            << QStringList{"UPDATE `lica` SET `user`='marija' WHERE `id`=3 AND `user` IS NULL",
                           "! Duplicate entry 'marija' for key 'uq_user'",
                           "UPDATE `lica` SET `user`='marija' WHERE `id`=3 AND `user` IS NULL",
                           "! Duplicate entry 'marija' for key 'uq_user'"}
            << true;
        // "cutAt 2" cuts the UPDATE after the INSERT is stored, leaving the UPDATE and the DELETE
        // waiting. The next save sends just those two and does not repeat the INSERT.
        QTest::newRow("a save cut half way: the next one sends the rest, once")
            << QStringList{"append", "set ime=Ана", "edit 1 prezime=Н", "move 0", "delete", "cutAt 2", "save", "save"}
            << QStringList{"INSERT INTO `lica` (`ime`) VALUES ('Ана')",
                           "UPDATE `lica` SET `prezime`='Н' WHERE `id`=4 AND `prezime`='Стојановски'",
                           "! Lost connection to server during query (1 stored, 2 waiting)",
                           "UPDATE `lica` SET `prezime`='Н' WHERE `id`=4 AND `prezime`='Стојановски'",
                           "DELETE FROM `lica` WHERE `id`=3"}
            << false;
        QTest::newRow("changed elsewhere in another column: no conflict")
            << QStringList{"edit 1 ime=Ѓорѓи", "changedElsewhere 1 prezime=Туѓа", "save"}
            << QStringList{"UPDATE `lica` SET `ime`='Ѓорѓи' WHERE `id`=4 AND `ime`='Горан'"} << false;
        // The UPDATE finds 0 records because ime already differs from what was read. After the
        // re-read, no error is reported, since the row already holds the typed value.
        QTest::newRow("changed elsewhere to the very value typed here: no conflict")
            << QStringList{"edit 1 ime=Ѓорѓи", "changedElsewhere 1 ime=Ѓорѓи", "save"}
            << QStringList{"UPDATE `lica` SET `ime`='Ѓорѓи' WHERE `id`=4 AND `ime`='Горан'", readPerson4} << false;
    }
    // Loads the two persons through a callback by row and column, runs the steps against one fake
    // table, then checks what was sent and what stays cached.
    void editsBecomeTheStatementsOfASave()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, sent);
        QFETCH(bool, unsaved);
        CachedRows rows(QStringLiteral("MyQuery1"));
        rows.load(columns, static_cast<int>(asRead.size()), [](int row, int column) { return asRead[row][column]; });
        TableOfTwo table;
        for (const QString& step : std::as_const(steps))
            run(step, rows, table);
        QCOMPARE(table.sent, sent);
        QCOMPARE(rows.hasUnappliedChanges(), unsaved);
    }

    // A dataset that was never loaded refuses append, delete and save. One loaded with no rows
    // refuses delete. Each error text starts with the name given to the constructor.
    void emptyAndUnreadRowsRefuseWhatNeedsARow_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("error");
        const QString closed = QStringLiteral("MyQuery1: Cannot perform this operation on a closed dataset");
        QTest::newRow("not read, append") << false << "append" << closed;
        QTest::newRow("not read, delete") << false << "delete" << closed;
        QTest::newRow("not read, save") << false << "save" << closed;
        QTest::newRow("no rows, delete") << true << "delete"
                                         << QStringLiteral(
                                                "MyQuery1: Cannot perform this operation on an empty dataset");
    }
    void emptyAndUnreadRowsRefuseWhatNeedsARow()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, step);
        QFETCH(QString, error);
        CachedRows rows(QStringLiteral("MyQuery1"));
        // Loaded cases get zero rows and an empty callback.
        if (loaded)
            rows.load(columns, 0, {});
        TableOfTwo table;
        try {
            if (step == QLatin1String("append"))
                rows.appendRow();
            else if (step == QLatin1String("delete"))
                rows.deleteRow();
            else
                rows.save(table);
            // Reached only when the step did not throw.
            QFAIL("no error");
        } catch (const db::Error& e) {
            QCOMPARE(e.text(), error);
        }
        // A refused operation must send no statement at all.
        QCOMPARE(table.sent, QStringList());
    }
};

QTEST_GUILESS_MAIN(CachedRowsTest)
#include "test_cached_rows.moc"
