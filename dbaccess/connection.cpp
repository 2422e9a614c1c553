#include "dbaccess/connection.h"

#include "dbaccess/codec.h"
#include "dbaccess/error.h"
#include "dbaccess/sessionmonitor.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <limits>
#include <memory>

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

// What a failed connect means, in words an administrator can act on; the
// client library's own text follows in parentheses.
struct ConnectFailureCause {
    unsigned errorNumber;
    const char* words;
};
constexpr ConnectFailureCause connectFailureCauses[] = {
    {CR_CONNECTION_ERROR, "connection refused; is the server running?"},
    {CR_CONN_HOST_ERROR, "connection refused; is the server running?"},
    {CR_UNKNOWN_HOST, "unknown host name; check the host setting"},
    {CR_SERVER_LOST, "the connection closed before the server answered; is a database server listening there?"},
    {CR_SERVER_GONE_ERROR, "the connection closed before the server answered; is a database server listening there?"},
    {ER_ACCESS_DENIED_ERROR, "access denied; check the user name and the password"},
    {ER_HOST_NOT_PRIVILEGED, "the server does not let this machine connect"},
    {ER_BAD_DB_ERROR, "the database does not exist"},
    {ER_CON_COUNT_ERROR, "the server has too many connections"},
};

QString serverAddress(const ConnectionSettings& settings)
{
    const QString host =
        settings.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(settings.host) : settings.host;
    return QStringLiteral("%1:%2").arg(host).arg(settings.port);
}

QString connectFailureText(const ConnectionSettings& settings, unsigned errorNumber, const QString& clientText,
                           bool timedOut)
{
    QString cause;
    if (timedOut && errorNumber >= CR_MIN_ERROR && errorNumber <= CR_MAX_ERROR) {
        cause = QStringLiteral("no answer within %1 seconds; check the host, the port and the firewall")
                    .arg(settings.connectTimeoutSeconds);
    } else {
        for (const ConnectFailureCause& c : connectFailureCauses)
            if (c.errorNumber == errorNumber)
                cause = QString::fromUtf8(c.words);
    }
    const QString at = QStringLiteral("Cannot connect to the database server at ") + serverAddress(settings);
    if (cause.isEmpty())
        return QStringLiteral("%1 (%2)").arg(at, clientText);
    return QStringLiteral("%1 — %2 (%3)").arg(at, cause, clientText);
}

// A user name or password in the code page the server expects. One that the
// code page cannot hold is named by its setting and where that came from,
// never by the character: the message must not show part of a secret.
QByteArray encodeSetting(const QString& value, const QString& setting, const QString& source)
{
    try {
        return windows1251().encode(value);
    } catch (const Error&) {
        const QString from = source.isEmpty() ? QString() : QStringLiteral(" from ") + source;
        throw Error(QStringLiteral("The %1%2 contains a character Windows-1251 cannot hold").arg(setting, from));
    }
}

// With NO_BACKSLASH_ESCAPES a backslash in a literal is an ordinary
// character, and the statements (written for the server's default mode)
// would store doubled backslashes. The session learns the mode from the
// server's status flags, so a normal session sends nothing for this.
const QString clearNoBackslashEscapes =
    QStringLiteral("SET SESSION sql_mode=TRIM(BOTH ',' FROM "
                   "REPLACE(CONCAT(',', @@SESSION.sql_mode, ','), ',NO_BACKSLASH_ESCAPES,', ','))");

// The views group loosely by design, which ONLY_FULL_GROUP_BY refuses. The
// status flags do not tell that mode, and reading it would add a statement
// to every session: the server's refusal of a loosely grouped statement
// tells it instead. Nothing of a refused statement has run, so after the
// mode is cleared (for this session only, every other mode kept) it is sent
// once more.
const QString clearOnlyFullGroupBy =
    QStringLiteral("SET SESSION sql_mode=TRIM(BOTH ',' FROM "
                   "REPLACE(CONCAT(',', @@SESSION.sql_mode, ','), ',ONLY_FULL_GROUP_BY,', ','))");

bool refusedForLooseGrouping(unsigned errorNumber)
{
    return errorNumber == ER_WRONG_FIELD_WITH_GROUP || errorNumber == ER_MIX_OF_GROUP_FUNC_AND_FIELDS;
}

QSet<qint64>& processSessions()
{
    static QSet<qint64> ids;
    return ids;
}

QMutex& processSessionsMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

QList<qint64> Connection::processSessionIds()
{
    const QMutexLocker lock(&processSessionsMutex());
    return processSessions().values();
}

QString sessionSetUp(const ConnectionSettings& settings)
{
    return QStringLiteral("SET SESSION lock_wait_timeout=%1").arg(settings.lockWaitTimeoutSeconds);
}

void setStatementObserver(StatementObserver o)
{
    observer() = std::move(o);
}

bool Column::isPrimaryKey() const
{
    return flags & PRI_KEY_FLAG;
}
bool Column::isAutoIncrement() const
{
    return flags & AUTO_INCREMENT_FLAG;
}

Column Column::wholeNumber(const QString& name)
{
    return {name, {}, MYSQL_TYPE_LONG};
}

Column Column::text(const QString& name)
{
    return {name, {}, MYSQL_TYPE_VAR_STRING};
}

Column Column::date(const QString& name)
{
    return {name, {}, MYSQL_TYPE_DATE};
}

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

bool Column::isDate() const
{
    return type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE;
}
bool Column::isDateTime() const
{
    return type == MYSQL_TYPE_DATETIME || type == MYSQL_TYPE_TIMESTAMP;
}
bool Column::isInexact() const
{
    return type == MYSQL_TYPE_FLOAT || type == MYSQL_TYPE_DOUBLE;
}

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
        {
            const QMutexLocker lock(&processSessionsMutex());
            processSessions().remove(serverId());
        }
        mysql_close(mysql_);
        mysql_ = nullptr;
    }
    lost_ = false;
    looseGroupingAllowed_ = false;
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
    // Every exchange goes through untilAnswered(), so that a waiting
    // statement can leave the program's events going. The client library
    // runs each call on a stack of its own; the authentication plugins need
    // more than its default.
    const std::size_t callStack = 256 * 1024;
    mysql_options(m, MYSQL_OPT_NONBLOCK, &callStack);
    if (settings_.readTimeoutSeconds > 0) {
        const unsigned readTimeout = static_cast<unsigned>(settings_.readTimeoutSeconds);
        mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    }
    // Sent by the client library as part of the connect, before any
    // statement of ours: a statement waits for a table that another
    // session holds this long at most, not the server's default of a day
    // (MariaDB) or a year (MySQL).
    const QByteArray boundedLockWait = sessionSetUp(settings_).toLatin1();
    mysql_optionsv(m, MYSQL_INIT_COMMAND, boundedLockWait.constData());
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "cp1251");
    // TCP to the configured host and port whatever the host's name: the
    // client library would take "localhost" to the local socket and ignore
    // the port, which may lead to another server on the same machine.
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    const QByteArray host = settings_.host.toUtf8();
    QByteArray user, password, database;
    try {
        user = encodeSetting(settings_.user, QStringLiteral("user name"), settings_.userSource);
        password = encodeSetting(settings_.password, QStringLiteral("password"), settings_.passwordSource);
        database = windows1251().encode(settings_.database);
    } catch (...) {
        mysql_close(m);
        throw;
    }
    QElapsedTimer clock;
    clock.start();
    MYSQL* connected = nullptr;
    try {
        untilAnswered(
            m, {*this, {}, {}},
            [&] {
                return mysql_real_connect_start(&connected, m, host.constData(), user.constData(), password.constData(),
                                                database.isEmpty() ? nullptr : database.constData(),
                                                static_cast<unsigned>(settings_.port), nullptr, CLIENT_FOUND_ROWS);
            },
            [&](int ready) { return mysql_real_connect_cont(&connected, m, ready); });
    } catch (...) {
        mysql_close(m);
        throw;
    }
    if (!connected) {
        const unsigned number = mysql_errno(m);
        const bool timedOut = clock.elapsed() >= qint64(settings_.connectTimeoutSeconds) * 1000 - 100;
        Error error(connectFailureText(settings_, number, windows1251().decode(mysql_error(m)), timedOut));
        error.withCode(number, QString::fromLatin1(mysql_sqlstate(m)));
        mysql_close(m);
        throw error;
    }
    mysql_ = m;
    {
        const QMutexLocker lock(&processSessionsMutex());
        processSessions().insert(serverId());
    }
    unsigned status = 0;
    mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_STATUS, &status);
    if (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) {
        try {
            execute(clearNoBackslashEscapes);
        } catch (...) {
            disconnect();
            throw;
        }
    }
}

template <class Start, class Resume>
void Connection::untilAnswered(MYSQL* m, const PendingStatement& pending, Start&& start, Resume&& resume)
{
    WaitWatcher* watcher = watched_ ? waitWatcher() : nullptr;
    int status = start();
    while (status != 0) {
        const bool forWrite = (status & MYSQL_WAIT_WRITE) && !(status & MYSQL_WAIT_READ);
        const int timeoutMs = status & MYSQL_WAIT_TIMEOUT ? static_cast<int>(mysql_get_timeout_value_ms(m)) : -1;
        const qintptr socket = static_cast<qintptr>(mysql_get_socket(m));
        bool ready = false;
        try {
            ready = watcher ? watcher->await(pending, socket, forWrite, timeoutMs)
                            : socketReady(socket, forWrite, timeoutMs);
        } catch (...) {
            // Given up: the session ends here. The call runs to its end on
            // the closed socket (at once, as a lost connection), so the
            // client library's state stays whole for what is freed later.
            shutDownSocket(socket);
            while (status != 0)
                status = resume(MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
            lost_ = true;
            throw;
        }
        status = resume(ready ? (forWrite ? MYSQL_WAIT_WRITE : MYSQL_WAIT_READ) : MYSQL_WAIT_TIMEOUT);
    }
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
    if (user != settings_.user)
        settings_.userSource.clear();
    if (password != settings_.password)
        settings_.passwordSource.clear();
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
    const QString use = QStringLiteral("USE `%1`").arg(database);
    if (WaitWatcher* watcher = watched_ ? waitWatcher() : nullptr)
        watcher->sending(*this);
    notify(name_, use);
    const QByteArray name = windows1251().encode(database);
    int failed = 0;
    untilAnswered(
        mysql_, {*this, {}, use}, [&] { return mysql_select_db_start(&failed, mysql_, name.constData()); },
        [&](int ready) { return mysql_select_db_cont(&failed, mysql_, ready); });
    if (failed != 0)
        fail(use, {});
}

namespace {

template <class Kind>
[[noreturn]] void raise(QString message, unsigned number, QString sqlState, const QString& statement,
                        const QString& holder)
{
    Kind error(std::move(message));
    error.withCode(number, std::move(sqlState));
    if (!statement.isEmpty())
        error.withStatement(statement).withStatementHolder(holder);
    throw error;
}

} // namespace

void Connection::fail(const QString& statement, const QString& holder)
{
    const unsigned number = mysql_errno(mysql_);
    QString message = windows1251().decode(mysql_error(mysql_));
    QString sqlState = QString::fromLatin1(mysql_sqlstate(mysql_));
    lost_ = number == CR_SERVER_GONE_ERROR || number == CR_SERVER_LOST || number == ER_CONNECTION_KILLED;
    if (lost_)
        raise<ConnectionLost>(std::move(message), number, std::move(sqlState), statement, holder);
    switch (number) {
    case ER_NO_SUCH_TABLE:
        raise<NoSuchTable>(std::move(message), number, std::move(sqlState), statement, holder);
    case ER_BAD_FIELD_ERROR:
        raise<NoSuchColumn>(std::move(message), number, std::move(sqlState), statement, holder);
    case ER_LOCK_WAIT_TIMEOUT:
        raise<LockWaitTimeout>(lockWaitTimeoutMessage(*this, statement, message), number, std::move(sqlState),
                               statement, holder);
    case ER_QUERY_INTERRUPTED:
        raise<Interrupted>(QStringLiteral("The statement was stopped on the server before it finished; start the "
                                          "program again to finish the work (%1)")
                               .arg(message),
                           number, std::move(sqlState), statement, holder);
    case ER_DUP_ENTRY:
        raise<DuplicateKey>(std::move(message), number, std::move(sqlState), statement, holder);
    default:
        raise<Error>(std::move(message), number, std::move(sqlState), statement, holder);
    }
}

void Connection::send(const QString& statement, const QString& holder)
{
    MYSQL* m = session();
    QByteArray bytes;
    try {
        bytes = windows1251().encode(statement);
    } catch (Error& e) {
        throw e.withStatement(statement).withStatementHolder(holder);
    }
    if (WaitWatcher* watcher = watched_ ? waitWatcher() : nullptr)
        watcher->sending(*this);
    notify(name_, statement);
    const auto sent = [&] {
        int failed = 0;
        untilAnswered(
            m, {*this, holder, statement},
            [&] {
                return mysql_real_query_start(&failed, m, bytes.constData(), static_cast<unsigned long>(bytes.size()));
            },
            [&](int ready) { return mysql_real_query_cont(&failed, m, ready); });
        return failed == 0;
    };
    if (sent())
        return;
    if (refusedForLooseGrouping(mysql_errno(m)) && !looseGroupingAllowed_) {
        looseGroupingAllowed_ = true;
        execute(clearOnlyFullGroupBy);
        notify(name_, statement);
        if (sent())
            return;
    }
    fail(statement, holder);
}

ResultSet Connection::query(const QString& statement, const QString& holder)
{
    const ResultRows rows = queryRows(statement, holder);
    ResultSet result;
    result.columns = rows.columns();
    result.rows.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r)
        result.rows.append(rows.row(r));
    return result;
}

ResultRows Connection::queryRows(const QString& statement, const QString& holder)
{
    send(statement, holder);
    // Read row by row as the server sends them: only the copy kept here
    // takes memory, not also the client library's.
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> res(mysql_use_result(mysql_), mysql_free_result);
    if (!res) {
        if (mysql_field_count(mysql_) != 0)
            fail(statement, holder);
        return {};
    }
    ResultRows rows(columnsOf(res.get()));
    const PendingStatement pending{*this, holder, statement};
    for (;;) {
        MYSQL_ROW row = nullptr;
        untilAnswered(
            mysql_, pending, [&] { return mysql_fetch_row_start(&row, res.get()); },
            [&](int ready) { return mysql_fetch_row_cont(&row, res.get(), ready); });
        if (!row)
            break;
        rows.append(row, mysql_fetch_lengths(res.get()));
    }
    if (mysql_errno(mysql_) != 0)
        fail(statement, holder);
    return rows;
}

QList<Column> Connection::columnsOf(MYSQL_RES* result)
{
    const unsigned count = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    QByteArray description;
    for (unsigned i = 0; i < count; ++i) {
        const MYSQL_FIELD& f = fields[i];
        const unsigned long numbers[] = {f.type, f.flags, f.length, f.charsetnr, f.name_length, f.org_table_length};
        description.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
        description.append(f.name, f.name_length);
        description.append(f.org_table, f.org_table_length);
    }
    if (description == lastDescription_)
        return lastColumns_;
    QList<Column> columns;
    columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        c.name = windows1251().decode(QByteArrayView(fields[i].name, fields[i].name_length));
        c.type = fields[i].type;
        c.flags = fields[i].flags;
        c.table = windows1251().decode(QByteArrayView(fields[i].org_table, fields[i].org_table_length));
        c.characters = characterCount(fields[i]);
        columns.append(c);
    }
    lastDescription_ = description;
    lastColumns_ = columns;
    return columns;
}

quint64 Connection::execute(const QString& statement, const QString& holder)
{
    send(statement, holder);
    // A statement that unexpectedly returns rows: read and discard them so
    // the session stays usable.
    MYSQL_RES* res = nullptr;
    untilAnswered(
        mysql_, {*this, holder, statement}, [&] { return mysql_store_result_start(&res, mysql_); },
        [&](int ready) { return mysql_store_result_cont(&res, mysql_, ready); });
    if (res)
        mysql_free_result(res);
    const my_ulonglong affected = mysql_affected_rows(mysql_);
    return affected == static_cast<my_ulonglong>(-1) ? 0 : affected;
}

qint64 Connection::serverId() const
{
    return mysql_ ? static_cast<qint64>(mysql_thread_id(mysql_)) : 0;
}

quint64 Connection::lastInsertId() const
{
    return mysql_ ? mysql_insert_id(mysql_) : 0;
}

unsigned Connection::warningCount() const
{
    return mysql_ ? mysql_warning_count(mysql_) : 0;
}

QString Connection::quote(const QString& text)
{
    MYSQL* m = session();
    const QByteArray bytes = windows1251().encode(text);
    QByteArray escaped(bytes.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n =
        mysql_real_escape_string(m, escaped.data(), bytes.constData(), static_cast<unsigned long>(bytes.size()));
    escaped.truncate(static_cast<qsizetype>(n));
    QString literal;
    literal.reserve(escaped.size() + 2);
    literal.append(QLatin1Char('\'')).append(windows1251().decode(escaped)).append(QLatin1Char('\''));
    return literal;
}

} // namespace db
