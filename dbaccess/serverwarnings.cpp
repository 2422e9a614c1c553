#include "dbaccess/serverwarnings.h"

#include "dbaccess/statement.h"

namespace db {
namespace {

const QString kShowWarnings = QStringLiteral("SHOW WARNINGS");

// Warnings about how a statement is written, not about what it stored.
// clang-format off
constexpr unsigned kAboutTheStatementOnly[] = {
    1287, // 'x' is deprecated and will be removed in a future release
    1681, // integer display width is deprecated
    3719, // 'utf8' is an alias for 'utf8mb3'
};
// clang-format on

// A statement that removes a table, a view or an index converts no stored
// value; its only note ("Unknown table" after IF EXISTS) is not read.
bool removesAnObject(const QString& statement)
{
    return statement.trimmed().startsWith(QLatin1String("DROP "), Qt::CaseInsensitive);
}

} // namespace

bool ServerWarning::mayHaveChangedData() const
{
    for (const unsigned harmless : kAboutTheStatementOnly)
        if (code == harmless)
            return false;
    return true;
}

QString ServerWarning::text() const
{
    return QStringLiteral("%1 %2: %3 (in %4)").arg(level).arg(code).arg(message, holder);
}

WarningReadingExecutor::WarningReadingExecutor(Executor& sender, Report report)
    : sender_(sender), report_(std::move(report))
{
}

quint64 WarningReadingExecutor::execute(Command& command)
{
    const quint64 rows = sender_.execute(command);
    Connection& connection = command.connection();
    if (!sender_.sendsChanges() || connection.warningCount() == 0 || removesAnObject(command.text()))
        return rows;
    const ResultSet shown = connection.query(kShowWarnings, command.name());
    QList<ServerWarning> warnings;
    for (const QList<Value>& row : shown.rows)
        warnings.append({command.name(), row.value(0).toText(), static_cast<unsigned>(row.value(1).toText().toUInt()),
                         row.value(2).toText()});
    report_(warnings);
    return rows;
}

} // namespace db
