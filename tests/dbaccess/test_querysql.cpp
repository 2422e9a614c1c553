// The statements that carry one row's change to its table, built without a
// server.

#include "dbaccess/querysql.h"

#include <QTest>
#include <mysql.h>

using db::Column;
using db::Value;

namespace {

// Builds a column of the table lica with the given MySQL type and flags. The name is read as
// Latin-1.
Column column(const char* name, int type, unsigned flags = 0)
{
    Column c;
    c.name = QLatin1String(name);
    c.table = QStringLiteral("lica");
    c.type = type;
    c.flags = flags;
    return c;
}

// A stand-in for the connection's escaping, enough for these texts.
QString quote(const QString& text)
{
    // Only single quotes are escaped. The texts used here contain no backslashes or control
    // characters.
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// id is the only column with PRI_KEY_FLAG, so keyed matching uses id. stapka is DOUBLE and iznos
// NEWDECIMAL; the rows expect a double left out of conditions and a decimal kept.
const QList<Column> keyed{
    column("id", MYSQL_TYPE_LONG, PRI_KEY_FLAG | AUTO_INCREMENT_FLAG),
    column("ime", MYSQL_TYPE_VAR_STRING),
    column("stapka", MYSQL_TYPE_DOUBLE),
    column("iznos", MYSQL_TYPE_NEWDECIMAL),
    column("vazido", MYSQL_TYPE_DATE),
};
// No column carries PRI_KEY_FLAG, so statements must match on every column.
const QList<Column> keyless{column("ver", MYSQL_TYPE_VAR_STRING), column("broj", MYSQL_TYPE_LONG)};

using Values = QList<Value>;
// One value per column of keyed, in order; vazido is null.
const Values person{Value::whole(4), Value::text("Горан"), Value::fractional(2.5), Value::fractional(10.5), Value()};

// Takes values by value, so person stays unchanged and the returned copy differs at one index.
Values with(Values values, int column, const Value& value)
{
    values[column] = value;
    return values;
}

} // namespace

// Lets db::RowMatch be a QTest data column.
Q_DECLARE_METATYPE(db::RowMatch)

class QuerySqlTest : public QObject {
    Q_OBJECT

private slots:
    void update_data()
    {
        QTest::addColumn<QList<Column>>("columns");
        QTest::addColumn<Values>("read");
        QTest::addColumn<Values>("values");
        QTest::addColumn<db::RowMatch>("match");
        QTest::addColumn<QString>("statement");
        const auto changed = db::RowMatch::KeyAndChangedColumns;
        QTest::newRow("one text column") << keyed << person << with(person, 1, Value::text("Ѓорѓи")) << changed
                                         << "UPDATE `lica` SET `ime`='Ѓорѓи' WHERE `id`=4 AND `ime`='Горан'";
        QTest::newRow("a quote in the old and the new value")
            << keyed << with(person, 1, Value::text("O'Neil")) << with(person, 1, Value::text("O'Hara")) << changed
            << "UPDATE `lica` SET `ime`='O\\'Hara' WHERE `id`=4 AND `ime`='O\\'Neil'";
        // A null old value is matched with IS NULL, since = NULL never matches in SQL.
        QTest::newRow("a null read") << keyed << person << with(person, 4, Value::date(QDate(2023, 6, 30))) << changed
                                     << "UPDATE `lica` SET `vazido`='2023-06-30' WHERE `id`=4 AND `vazido` IS NULL";
        QTest::newRow("emptied, not nulled") << keyed << person << with(person, 1, Value::text("")) << changed
                                             << "UPDATE `lica` SET `ime`='' WHERE `id`=4 AND `ime`='Горан'";
        // Both changed columns go into SET, but only the decimal iznos, with its old 10.5, joins
        // the key in WHERE.
        QTest::newRow("a double is left out of the condition")
            << keyed << person << with(with(person, 2, Value::fractional(3)), 3, Value::fractional(11)) << changed
            << "UPDATE `lica` SET `stapka`=3, `iznos`=11 WHERE `id`=4 AND `iznos`=10.5";
        // With only a double changed, the WHERE holds the key alone.
        QTest::newRow("only a double changed") << keyed << person << with(person, 2, Value::fractional(3)) << changed
                                               << "UPDATE `lica` SET `stapka`=3 WHERE `id`=4";
        // A changed key is matched by its old value 4.
        QTest::newRow("the key itself") << keyed << person << with(person, 0, Value::whole(9)) << changed
                                        << "UPDATE `lica` SET `id`=9 WHERE `id`=4";
        QTest::newRow("by the key alone") << keyed << person << with(person, 1, Value::text("Ѓорѓи"))
                                          << db::RowMatch::Key << "UPDATE `lica` SET `ime`='Ѓорѓи' WHERE `id`=4";
        // Equal read and new values give an empty string: no statement at all.
        QTest::newRow("nothing changed") << keyed << person << person << changed << QString();
        // Without a key every column finds the row already.
        QTest::newRow("no key")
            << keyless << Values{Value::text("21.11.05"), Value()} << Values{Value::text("22.02.13"), Value()}
            << changed << "UPDATE `lica` SET `ver`='22.02.13' WHERE `ver`='21.11.05' AND `broj` IS NULL LIMIT 1";
    }
    void update()
    {
        QFETCH(QList<Column>, columns);
        QFETCH(Values, read);
        QFETCH(Values, values);
        QFETCH(db::RowMatch, match);
        QFETCH(QString, statement);
        // The quoting function is passed in, so the builders need no connection.
        QCOMPARE(db::updateStatement(QStringLiteral("lica"), columns, read, values, quote, match), statement);
    }

    void insertNamesOnlyTheColumnsHoldingAValue_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<QString>("statement");
        // Five nulls give an empty column list and an empty VALUES.
        QTest::newRow("nothing") << Values(5) << "INSERT INTO `lica` () VALUES ()";
        // Nulls are skipped, and the whole 7 is written bare.
        QTest::newRow("a name and an amount") << Values{Value(), Value::text("Нов"), Value(), Value::whole(7), Value()}
                                              << "INSERT INTO `lica` (`ime`, `iznos`) VALUES ('Нов', 7)";
        // Empty text is kept as a value, not treated as null.
        QTest::newRow("an empty text is a value")
            << Values{Value(), Value::text(""), Value(), Value(), Value()} << "INSERT INTO `lica` (`ime`) VALUES ('')";
    }
    void insertNamesOnlyTheColumnsHoldingAValue()
    {
        QFETCH(Values, values);
        QFETCH(QString, statement);
        QCOMPARE(db::insertStatement(QStringLiteral("lica"), keyed, values, quote), statement);
    }

    void deleteAndRowReadFindTheRowByItsKey()
    {
        // ime differs from the row read, but a keyed delete matches on id alone.
        const Values changedRead = with(person, 1, Value::text("Туѓо"));
        QCOMPARE(db::deleteStatement(QStringLiteral("lica"), keyed, changedRead, quote),
                 "DELETE FROM `lica` WHERE `id`=4");
        // Reads the whole row back by its key, naming every column.
        QCOMPARE(db::rowStatement(QStringLiteral("lica"), keyed, person, quote),
                 "SELECT `id`, `ime`, `stapka`, `iznos`, `vazido` FROM `lica` WHERE `id`=4");
        // Without a key, every column goes into the match, and LIMIT 1 keeps a duplicate row from
        // going too.
        QCOMPARE(db::deleteStatement(QStringLiteral("ver"), keyless, {Value::text("x"), Value::whole(1)}, quote),
                 "DELETE FROM `ver` WHERE `ver`='x' AND `broj`=1 LIMIT 1");
        QVERIFY(db::hasPrimaryKey(keyed));
        QVERIFY(!db::hasPrimaryKey(keyless));
    }

    void namesAreQuotedAsNames()
    {
        // A backquote inside a name is doubled, in the table name and in the column name alike.
        QList<Column> odd{column("a`b", MYSQL_TYPE_LONG, PRI_KEY_FLAG)};
        QCOMPARE(db::deleteStatement(QStringLiteral("t`1"), odd, {Value::whole(1)}, quote),
                 "DELETE FROM `t``1` WHERE `a``b`=1");
    }
};

QTEST_GUILESS_MAIN(QuerySqlTest)
#include "test_querysql.moc"
