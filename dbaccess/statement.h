#pragma once

#include "dbaccess/connection.h"
#include "dbaccess/value.h"

#include <QList>
#include <QString>

namespace db {

// A named statement holder: a fixed statement text whose parameters are
// marked ":name" and bound by position, in the order the markers first
// appear. Only the parameter values change at run time.
class Statement {
public:
    enum class ParameterType {
        Text,    // sent as a quoted, escaped text, whatever the value's kind
        Untyped, // sent in the form of the value's own kind
    };

    Statement(Connection& connection, QString name, QString text);
    virtual ~Statement() = default;

    const QString& name() const { return name_; }
    const QString& text() const { return text_; }
    Connection& connection() const { return *connection_; }

    QStringList parameterNames() const;
    void setParameterType(const QString& name, ParameterType type);
    void bind(int position, const Value& value);

    // The text as it is sent: every marker replaced by its value's literal.
    QString renderedText() const;

private:
    struct Parameter {
        QString name;
        ParameterType type = ParameterType::Text;
        Value value;
    };
    struct Marker {
        qsizetype start;
        qsizetype length;
        int parameter;
    };

    void parse();
    QString literal(const Parameter& p) const;

    Connection* connection_;
    QString name_;
    QString text_;
    QList<Parameter> parameters_;
    QList<Marker> markers_;
};

// A statement that returns no rows.
class Command : public Statement {
public:
    using Statement::Statement;
    // Sends the statement once; returns the number of rows it found.
    quint64 execute();
};

} // namespace db
