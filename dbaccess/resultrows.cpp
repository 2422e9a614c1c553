/*
 * Holds a result as one byte buffer of every field's raw text. Beside it, ends_ keeps one entry
 * per field in row order: the field's end offset, with the top bit marking a NULL. Values are
 * parsed from those bytes only when read.
 */
#include "dbaccess/connection.h"

#include "dbaccess/codec.h"
#include "dbaccess/error.h"

#include <limits>

namespace db {
namespace {

constexpr quint32 kNull = 0x80000000u;
// kEnd masks the offset out of an entry and is also the largest buffer size allowed.
constexpr quint32 kEnd = ~kNull;

Value toValue(const Column& column, const char* data, qsizetype length)
{
    if (column.isWholeNumber()) {
        bool ok = false;
        const qint64 v = QByteArrayView(data, length).toLongLong(&ok);
        if (ok)
            return Value::whole(v);
    } else if (column.isFractional()) {
        bool ok = false;
        const double v = QByteArrayView(data, length).toDouble(&ok);
        if (ok)
            return Value::fractional(v);
    } else if (column.isDate()) {
        const QDate d = QDate::fromString(QString::fromLatin1(data, length), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return Value::date(d);
    } else if (column.isDateTime()) {
        // Only the first 19 characters are parsed, so fractional seconds are dropped.
        const QDateTime d = QDateTime::fromString(QString::fromLatin1(data, std::min<qsizetype>(length, 19)),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (d.isValid())
            return Value::dateTime(d);
    }
    // Anything else, zero dates included, stays as the text the server sent.
    return Value::text(windows1251().decode(QByteArrayView(data, length)));
}

} // namespace

int ResultRows::rowCount() const
{
    // With no columns there are no rows; otherwise there is one ends_ entry per field, so the
    // entry count divided by the column count gives the rows.
    return columns_.isEmpty() ? 0 : static_cast<int>(ends_.size() / columns_.size());
}

Value ResultRows::value(int row, int column) const
{
    const qsizetype at = qsizetype(row) * columns_.size() + column;
    const quint32 end = ends_.at(at);
    if (end & kNull)
        return {};
    // A field starts where the previous one ended. Fields "ab", NULL and "c" give bytes "abc" and
    // ends 2, 2|kNull, 3, so the third starts at 2 with length 1.
    const quint32 start = at == 0 ? 0 : ends_[at - 1] & kEnd;
    return toValue(columns_[column], bytes_.constData() + start, end - start);
}

QList<Value> ResultRows::row(int row) const
{
    QList<Value> values;
    values.reserve(columns_.size());
    for (int c = 0; c < columns_.size(); ++c)
        values.append(value(row, c));
    return values;
}

void ResultRows::append(const char* const* fields, const unsigned long* lengths)
{
    for (qsizetype c = 0; c < columns_.size(); ++c) {
        if (fields[c]) {
            // Checked before appending, so the offset can never grow past kEnd into the NULL bit.
            if (lengths[c] > kEnd - static_cast<quint32>(bytes_.size()))
                throw Error(QStringLiteral("The result is too large to hold: more than %1 bytes").arg(kEnd));
            bytes_.append(fields[c], static_cast<qsizetype>(lengths[c]));
        }
        ends_.append(static_cast<quint32>(bytes_.size()) | (fields[c] ? 0 : kNull));
    }
}

} // namespace db
