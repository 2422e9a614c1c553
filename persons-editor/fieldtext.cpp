#include "persons-editor/fieldtext.h"

#include "dbaccess/error.h"

#include <QApplication>
#include <QKeyEvent>

namespace persons {
namespace {

[[noreturn]] void refuse(const QString& text, const QString& kind, const db::Column& column)
{
    throw db::Error(QStringLiteral("'%1' is not a valid %2 for field '%3'").arg(text, kind, column.name));
}

QDate parseDate(const QString& text)
{
    for (const char* format : {"yyyy-MM-dd", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QDateTime parseDateTime(const QString& text)
{
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm", "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm"}) {
        const QDateTime d = QDateTime::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    const QDate day = parseDate(text);
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

} // namespace

bool acceptsCharacter(const db::Column& column, QChar c)
{
    if (column.isWholeNumber())
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    if (column.isFractional())
        return c.isDigit() || QStringLiteral("+-.,eE").contains(c);
    return true;
}

db::Value valueFromText(const db::Column& column, const QString& text)
{
    if (text.isEmpty())
        return {};
    const QString t = text.trimmed();
    bool ok = false;
    if (column.isWholeNumber()) {
        const qint64 v = t.toLongLong(&ok);
        if (!ok)
            refuse(text, QStringLiteral("integer value"), column);
        return db::Value::whole(v);
    }
    if (column.isFractional()) {
        QString decimal = t;
        decimal.replace(QLatin1Char(','), QLatin1Char('.'));
        const double v = decimal.toDouble(&ok);
        if (!ok)
            refuse(text, QStringLiteral("floating point value"), column);
        return db::Value::fractional(v);
    }
    if (column.isDate()) {
        const QDate d = parseDate(t);
        if (!d.isValid())
            refuse(text, QStringLiteral("date"), column);
        return db::Value::date(d);
    }
    if (column.isDateTime()) {
        const QDateTime d = parseDateTime(t);
        if (!d.isValid())
            refuse(text, QStringLiteral("date and time"), column);
        return db::Value::dateTime(d);
    }
    return db::Value::text(text);
}

CharacterFilter::CharacterFilter(ColumnLookup column, QObject* parent)
    : QObject(parent), column_(std::move(column))
{
    parent->installEventFilter(this);
}

bool CharacterFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const db::Column* column = column_();
    if (!column || key->text().isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    for (const QChar c : key->text()) {
        if (c.isPrint() && !acceptsCharacter(*column, c)) {
            QApplication::beep();
            return true;
        }
    }
    return false;
}

} // namespace persons
