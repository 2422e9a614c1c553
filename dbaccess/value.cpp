/*
 * Gives each kind of Value one text form; the ISO date formats and the fixed decimal point keep
 * that text independent of the user's regional settings.
 */
#include "dbaccess/value.h"

#include "dbaccess/error.h"

namespace db {
namespace {

QString formatFractional(double v)
{
    // QString::number ignores the regional settings: always a full stop.
    return QString::number(v, 'g', 15);
}

} // namespace

QString Value::toText() const
{
    switch (kind()) {
    case Kind::Null:
        throw Error(QStringLiteral("Cannot convert a null value to text"));
    case Kind::Whole:
        return QString::number(asWhole());
    case Kind::Fractional:
        // Example: 1.0/3 gives "0.333333333333333", and 0.1 gives "0.1".
        return formatFractional(asFractional());
    case Kind::Text:
        return asText();
    case Kind::Date:
        return asDate().toString(QStringLiteral("yyyy-MM-dd"));
    case Kind::DateTime:
        return asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return {};
}

QString Value::displayText() const
{
    // A null gives an empty text here instead of the error that toText() throws.
    return isNull() ? QString() : toText();
}

} // namespace db
