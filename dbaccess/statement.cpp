/*
 * Splits a statement text once, at construction, into ":name" markers and a list of distinct
 * parameters, then rebuilds the text with literals each time it is sent. parse() fills
 * parameters_, one entry per name regardless of case and in order of first appearance, and
 * markers_, which holds each occurrence's position, length and parameter index. bind() and
 * setParameterType() change only parameters_, and renderedText() splices their literals in at the
 * recorded markers.
 */
#include "dbaccess/statement.h"

#include "dbaccess/error.h"

#include <QVarLengthArray>

namespace db {

Statement::Statement(Connection& connection, QString name, QString text)
    : connection_(&connection), name_(std::move(name)), text_(std::move(text))
{
    parse();
}

void Statement::parse()
{
    // A colon inside a quoted literal or a quoted name is no marker.
    QChar quote;
    const qsizetype n = text_.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text_[i];
        if (!quote.isNull()) {
            // Inside single or double quotes a backslash skips the next character, so an escaped
            // quote does not end the literal; backticks have no such escape.
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char(':'))
            continue;
        qsizetype end = i + 1;
        while (end < n && (text_[end].isLetterOrNumber() || text_[end] == QLatin1Char('_')))
            ++end;
        // A colon not followed by a letter, digit or underscore stays in the text unchanged.
        if (end == i + 1)
            continue;
        const QString name = text_.mid(i + 1, end - i - 1);
        // Example: in "a=:id OR b=:ID" both markers point to parameter 0, named "id" as first
        // written.
        int index = -1;
        for (int p = 0; p < parameters_.size(); ++p)
            if (parameters_[p].name.compare(name, Qt::CaseInsensitive) == 0)
                index = p;
        if (index < 0) {
            parameters_.append({name, ParameterType::Text, Value()});
            index = static_cast<int>(parameters_.size() - 1);
        }
        markers_.append({i, end - i, index});
        // Resumes after the name so its characters are not examined again.
        i = end - 1;
    }
}

QStringList Statement::parameterNames() const
{
    QStringList names;
    for (const Parameter& p : parameters_)
        names.append(p.name);
    return names;
}

void Statement::setParameterType(const QString& name, ParameterType type)
{
    for (Parameter& p : parameters_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.type = type;
            return;
        }
    throw ProgrammingError(QStringLiteral("%1: Parameter '%2' not found").arg(name_, name));
}

void Statement::bind(int position, const Value& value)
{
    // Positions count distinct parameters in order of first appearance, not markers.
    if (position < 0 || position >= parameters_.size())
        throw ProgrammingError(QStringLiteral("%1: Parameter index out of range: %2").arg(name_).arg(position));
    parameters_[position].value = value;
}

QString Statement::literal(const Parameter& p) const
{
    const Value& v = p.value;
    if (v.isNull())
        return QStringLiteral("NULL");
    // Only numbers stay unquoted, and only for an untyped parameter; every other kind, and every
    // Text parameter, goes through the connection's quote().
    if (p.type == ParameterType::Untyped && (v.kind() == Value::Kind::Whole || v.kind() == Value::Kind::Fractional))
        return v.toText();
    return connection_->quote(v.toText());
}

QString Statement::renderedText() const
{
    if (markers_.isEmpty())
        return text_;
    // Sent once per row of a walk: the literals first, then the text in one piece.
    QVarLengthArray<QString, 8> literals;
    // Example: "id=:id" (6 characters) with an untyped whole 42 gives size 6 + 2 - 3 = 5, and the
    // result is "id=42".
    qsizetype size = text_.size();
    for (const Marker& m : markers_) {
        literals.append(literal(parameters_[m.parameter]));
        size += literals.back().size() - m.length;
    }
    QString out;
    out.reserve(size);
    qsizetype at = 0;
    for (qsizetype i = 0; i < markers_.size(); ++i) {
        out += QStringView(text_).mid(at, markers_[i].start - at);
        out += literals[i];
        at = markers_[i].start + markers_[i].length;
    }
    out += QStringView(text_).mid(at);
    return out;
}

quint64 Command::execute()
{
    return connection().execute(renderedText(), name());
}

} // namespace db
