#include "testserver.h"

#include "dbaccess/settings.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace testing {

void useSandboxServer()
{
    const QString dir = qEnvironmentVariable("TARNEL_SANDBOX_DIR");
    if (dir.isEmpty())
        qFatal("TARNEL_SANDBOX_DIR is not set: run the tests through ctest");
    QFile portFile(dir + QStringLiteral("/port"));
    if (!portFile.open(QIODevice::ReadOnly))
        qFatal("The test server is not running (no %s/port)", qPrintable(dir));
    const QByteArray port = portFile.readAll().trimmed();
    qputenv("TARNEL_DB_HOST", "127.0.0.1");
    qputenv("TARNEL_DB_PORT", port);
}

static void run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        qFatal("cannot start %s", qPrintable(program));
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(300000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), p.readAll().constData());
}

void loadSample(const QStringList& options)
{
    run(QStringLiteral(SOURCE_DIR "/scripts/load-fixture"), options);
}

void runSql(const QString& sql, const QString& database)
{
    const db::ConnectionSettings s = db::Settings::connection(database);
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"),
                     QStringLiteral("--default-character-set=utf8mb4"),
                     QStringLiteral("-h") + s.host, QStringLiteral("-P") + QString::number(s.port),
                     QStringLiteral("-u") + s.user, QStringLiteral("-p") + s.password};
    if (!database.isEmpty())
        args << database;
    run(QStringLiteral("mariadb"), args, sql.toUtf8());
}

std::unique_ptr<db::Connection> connect(const QString& database)
{
    auto c = std::make_unique<db::Connection>(QStringLiteral("test"), db::Settings::connection(database));
    c->connect();
    return c;
}

QString scalar(db::Connection& c, const QString& sql)
{
    const db::ResultSet r = c.query(sql);
    if (r.rows.isEmpty())
        return {};
    const db::Value& v = r.rows.first().first();
    return v.isNull() ? QStringLiteral("NULL") : v.toText();
}

QStringList rows(db::Connection& c, const QString& sql)
{
    QStringList out;
    for (const auto& row : c.query(sql).rows) {
        QStringList cols;
        for (const db::Value& v : row)
            cols << (v.isNull() ? QStringLiteral("NULL") : v.toText());
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

StatementRecorder::StatementRecorder()
{
    db::setStatementObserver([this](const QString& connection, const QString& text) {
        entries_.append({connection, text});
    });
}

StatementRecorder::~StatementRecorder()
{
    db::setStatementObserver({});
}

QStringList StatementRecorder::statements(const QString& connection) const
{
    QStringList out;
    for (const Entry& e : entries_)
        if (connection.isEmpty() || e.connection == connection)
            out << e.text;
    return out;
}

void StatementRecorder::clear()
{
    entries_.clear();
}

QString folded(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\\s*\\n\\s*"));
    QString t = text;
    t.replace(breaks, QStringLiteral(" "));
    return t.trimmed();
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& extra, int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PROGRAM_DIR "/") + program, arguments);
    ProgramRun result;
    if (!p.waitForStarted())
        return result;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        result.standardError = QStringLiteral("timed out");
        return result;
    }
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.standardError = QString::fromLocal8Bit(p.readAllStandardError());
    result.standardOutput = QString::fromLocal8Bit(p.readAllStandardOutput());
    return result;
}

} // namespace testing
