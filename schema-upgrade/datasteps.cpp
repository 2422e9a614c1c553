#include "schema-upgrade/datasteps.h"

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
    // With no korisnik row there is no current row: each value reads as
    // NULL; a missing column still fails with "Field '...' not found".
    executor.insertRow(insert, QStringLiteral("garancii"), [&korisnik] {
        return db::Executor::Fields{
            {QStringLiteral("rb"), db::Value::whole(1)},
            {QStringLiteral("broj"), korisnik.field(QStringLiteral("brgar"))},
            {QStringLiteral("vazido"), korisnik.field(QStringLiteral("vazido"))},
            {QStringLiteral("iznos"), korisnik.field(QStringLiteral("garancija"))},
            {QStringLiteral("procent"), korisnik.field(QStringLiteral("procent"))},
        };
    });
}

} // namespace upgrade
