#include "dbaccess/connection.h"

#include "dbaccess/codec.h"
#include "dbaccess/error.h"

#include <mysql.h>

#include <limits>

namespace db {
namespace {

StatementObserver& observer()
{
    static StatementObserver o;
    return o;
}

void notify(const QString& connection, const QString& statement)
{
    if (observer())
        observer()(connection, statement);
}

Value toValue(const Column& column, const char* data, unsigned long length)
{
    if (!data)
        return {};
    const QByteArray bytes(data, static_cast<qsizetype>(length));
    if (column.isWholeNumber()) {
        bool ok = false;
        const qint64 v = bytes.toLongLong(&ok);
        if (ok)
            return Value::whole(v);
    } else if (column.isFractional()) {
        bool ok = false;
        const double v = bytes.toDouble(&ok);
        if (ok)
            return Value::fractional(v);
    } else if (column.isDate()) {
        const QDate d = QDate::fromString(QString::fromLatin1(bytes), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return Value::date(d);
    } else if (column.isDateTime()) {
        const QDateTime d = QDateTime::fromString(QString::fromLatin1(bytes.left(19)),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (d.isValid())
            return Value::dateTime(d);
    }
    // Anything else, zero dates included, stays as the text the server sent.
    return Value::text(windows1251().decode(bytes));
}

// The column's length counts bytes of the session's character set; a
// character of a multi-byte set takes up to char_maxlen of them.
int characterCount(const MYSQL_FIELD& field)
{
    const MARIADB_CHARSET_INFO* charset = mariadb_get_charset_by_nr(field.charsetnr);
    const unsigned long perCharacter = charset && charset->char_maxlen > 0 ? charset->char_maxlen : 1;
    const unsigned long characters = field.length / perCharacter;
    return characters > static_cast<unsigned long>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                   : static_cast<int>(characters);
}

} // namespace

void setStatementObserver(StatementObserver o)
{
    observer() = std::move(o);
}

bool Column::isPrimaryKey() const { return flags & PRI_KEY_FLAG; }
bool Column::isAutoIncrement() const { return flags & AUTO_INCREMENT_FLAG; }

bool Column::isWholeNumber() const
{
    switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return true;
    default:
        return false;
    }
}

bool Column::isFractional() const
{
    return type == MYSQL_TYPE_FLOAT || type == MYSQL_TYPE_DOUBLE || type == MYSQL_TYPE_DECIMAL
        || type == MYSQL_TYPE_NEWDECIMAL;
}

bool Column::isDate() const { return type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE; }
bool Column::isDateTime() const { return type == MYSQL_TYPE_DATETIME || type == MYSQL_TYPE_TIMESTAMP; }
bool Column::isInexact() const { return type == MYSQL_TYPE_FLOAT || type == MYSQL_TYPE_DOUBLE; }

Connection::Connection(QString name, ConnectionSettings settings)
    : name_(std::move(name)), settings_(std::move(settings))
{
}

Connection::~Connection()
{
    disconnect();
}

void Connection::disconnect()
{
    if (mysql_) {
        mysql_close(mysql_);
        mysql_ = nullptr;
    }
}

void Connection::connect()
{
    if (mysql_)
        return;
    MYSQL* m = mysql_init(nullptr);
    if (!m)
        throw Error(QStringLiteral("Out of memory while opening a connection"));
    const unsigned timeout = static_cast<unsigned>(settings_.connectTimeoutSeconds);
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "cp1251");
    const QByteArray host = settings_.host.toUtf8();
    const QByteArray user = windows1251().encode(settings_.user);
    const QByteArray password = windows1251().encode(settings_.password);
    const QByteArray database = windows1251().encode(settings_.database);
    if (!mysql_real_connect(m, host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(),
                            static_cast<unsigned>(settings_.port), nullptr, CLIENT_FOUND_ROWS)) {
        const QString message = windows1251().decode(mysql_error(m));
        mysql_close(m);
        throw Error(message);
    }
    mysql_ = m;
}

st_mysql* Connection::session()
{
    connect();
    return mysql_;
}

void Connection::setCredentials(const QString& user, const QString& password)
{
    if (user == settings_.user && password == settings_.password)
        return;
    disconnect();
    settings_.user = user;
    settings_.password = password;
}

void Connection::switchDatabase(const QString& database)
{
    if (database == settings_.database) {
        connect();
        return;
    }
    settings_.database = database;
    if (!mysql_) {
        connect();
        return;
    }
    notify(name_, QStringLiteral("USE `%1`").arg(database));
    if (mysql_select_db(mysql_, windows1251().encode(database).constData()) != 0)
        fail();
}

void Connection::fail()
{
    const QString message = windows1251().decode(mysql_error(mysql_));
    throw Error(message);
}

void Connection::send(const QString& statement)
{
    MYSQL* m = session();
    const QByteArray bytes = windows1251().encode(statement);
    notify(name_, statement);
    if (mysql_real_query(m, bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0)
        fail();
}

ResultSet Connection::query(const QString& statement)
{
    send(statement);
    ResultSet result;
    MYSQL_RES* res = mysql_store_result(mysql_);
    if (!res) {
        if (mysql_field_count(mysql_) != 0)
            fail();
        return result;
    }
    const unsigned count = mysql_num_fields(res);
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        c.name = windows1251().decode(QByteArray(fields[i].name, fields[i].name_length));
        c.type = fields[i].type;
        c.flags = fields[i].flags;
        c.table = windows1251().decode(QByteArray(fields[i].org_table, fields[i].org_table_length));
        c.length = fields[i].length;
        c.decimals = fields[i].decimals;
        c.characters = characterCount(fields[i]);
        result.columns.append(c);
    }
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        QList<Value> values;
        values.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            values.append(toValue(result.columns[i], row[i], lengths[i]));
        result.rows.append(std::move(values));
    }
    mysql_free_result(res);
    return result;
}

quint64 Connection::execute(const QString& statement)
{
    send(statement);
    // A statement that unexpectedly returns rows: read and discard them so
    // the session stays usable.
    if (MYSQL_RES* res = mysql_store_result(mysql_))
        mysql_free_result(res);
    const my_ulonglong affected = mysql_affected_rows(mysql_);
    return affected == static_cast<my_ulonglong>(-1) ? 0 : affected;
}

quint64 Connection::lastInsertId() const
{
    return mysql_ ? mysql_insert_id(mysql_) : 0;
}

QString Connection::quote(const QString& text)
{
    MYSQL* m = session();
    const QByteArray bytes = windows1251().encode(text);
    QByteArray escaped(bytes.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n = mysql_real_escape_string(m, escaped.data(), bytes.constData(),
                                                     static_cast<unsigned long>(bytes.size()));
    escaped.truncate(static_cast<qsizetype>(n));
    return QLatin1Char('\'') + windows1251().decode(escaped) + QLatin1Char('\'');
}

} // namespace db
