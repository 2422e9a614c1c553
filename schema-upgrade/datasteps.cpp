#include "schema-upgrade/datasteps.h"

#include "dbaccess/error.h"
#include "dbaccess/querysql.h"

namespace upgrade {

QString likePrefixPattern(const QString& storedName)
{
    QString pattern;
    pattern.reserve(storedName.size() + 2);
    for (const QChar c : storedName) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

QString upperAscii(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

void normaliseFirmNames(db::Query& stranski, db::Query& firmi, db::Command& alterS, db::Executor& executor)
{
    while (!stranski.atEnd()) {
        firmi.close();
        const db::Value stored = stranski.field(QStringLiteral("stfirma"));
        // The stored name is matched as a prefix with LIKE's wildcards
        // escaped (a "%" or "_" in a name is that character, not any), and
        // an empty name matches nothing (it would match every firm).
        const QString name = stored.toText();
        if (!name.isEmpty()) {
            firmi.bind(0, db::Value::text(likePrefixPattern(name)));
            firmi.open();
            if (firmi.rowCount() > 0) {
                const QString full = upperAscii(firmi.field(QStringLiteral("ime")).toText());
                alterS.bind(0, db::Value::text(full));
                alterS.bind(1, stored);
                executor.execute(alterS);
            }
        }
        stranski.next();
    }
}

void seedGuarantee(db::Query& korisnik, db::Query& insert, db::Executor& executor)
{
    korisnik.reopen();
    // The columns the step's CREATE TABLE gives garancii. A run reads them
    // from the new table; a plan, which made no table, takes them as declared.
    QList<db::Column> columns{db::Column::wholeNumber(QStringLiteral("rb")), db::Column::text(QStringLiteral("broj")),
                              db::Column::date(QStringLiteral("vazido")),
                              db::Column::wholeNumber(QStringLiteral("iznos")),
                              db::Column::wholeNumber(QStringLiteral("procent"))};
    if (executor.sendsChanges()) {
        insert.open();
        for (db::Column& column : columns) {
            const int read = insert.columnIndex(column.name);
            if (read < 0)
                throw db::Error(QStringLiteral("Field '%1' not found").arg(column.name), insert.name());
            column = insert.columns().at(read);
        }
    }
    // Read once the new table is open, so that a korisnik column that is
    // missing fails where it always did; with no korisnik row there is no
    // current row, and each value reads as NULL.
    const QList<db::Value> values{db::Value::whole(1), korisnik.field(QStringLiteral("brgar")),
                                  korisnik.field(QStringLiteral("vazido")), korisnik.field(QStringLiteral("garancija")),
                                  korisnik.field(QStringLiteral("procent"))};
    db::Connection& connection = insert.connection();
    db::Command write(connection, insert.name(),
                      db::insertStatement(QStringLiteral("garancii"), columns, values,
                                          [&connection](const QString& text) { return connection.quote(text); }));
    executor.execute(write);
}

} // namespace upgrade
