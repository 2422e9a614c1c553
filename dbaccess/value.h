#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <variant>

namespace db {

// A value as it travels between rows, parameters and fields. It keeps its
// kind: a whole number read from a row is bound as a whole number.
class Value {
public:
    enum class Kind { Null, Whole, Fractional, Text, Date, DateTime };

    Value() = default;
    static Value whole(qint64 v) { return Value(v); }
    static Value fractional(double v) { return Value(v); }
    static Value text(const QString& v) { return Value(v); }
    static Value date(const QDate& v) { return Value(v); }
    static Value dateTime(const QDateTime& v) { return Value(v); }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    qint64 asWhole() const { return std::get<qint64>(data_); }
    double asFractional() const { return std::get<double>(data_); }
    const QString& asText() const { return std::get<QString>(data_); }
    const QDate& asDate() const { return std::get<QDate>(data_); }
    const QDateTime& asDateTime() const { return std::get<QDateTime>(data_); }

    // The text form: the text itself, a number's digits (a full stop as the
    // decimal point, at most 15 significant digits), an ISO date. A null has
    // no text form; asking for one is a conversion error.
    QString toText() const;
    // Like toText(), but a null gives an empty text (for display).
    QString displayText() const;

    bool operator==(const Value& other) const = default;

private:
    explicit Value(qint64 v) : data_(v) { }
    explicit Value(double v) : data_(v) { }
    explicit Value(const QString& v) : data_(v) { }
    explicit Value(const QDate& v) : data_(v) { }
    explicit Value(const QDateTime& v) : data_(v) { }

    std::variant<std::monostate, qint64, double, QString, QDate, QDateTime> data_;
};

} // namespace db
