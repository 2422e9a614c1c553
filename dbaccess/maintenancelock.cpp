/*
 * Takes a server-wide named lock without waiting when constructed, and frees it through release()
 * or, failing that, in the destructor. held_ is set only once the server answered 1. It is cleared
 * before the release statement is sent, so the destructor never sends a second release after
 * release() ran or threw.
 */
#include "dbaccess/maintenancelock.h"

namespace db {

const QString MaintenanceLock::kTake =
    QStringLiteral("SELECT GET_LOCK('tarnel_maintenance', 0) AS taken, IS_USED_LOCK('tarnel_maintenance') AS holder");
const QString MaintenanceLock::kRelease = QStringLiteral("SELECT RELEASE_LOCK('tarnel_maintenance')");
const QString MaintenanceLock::kShortIdleTimeout =
    QStringLiteral("SET SESSION wait_timeout=%1").arg(MaintenanceLock::kIdleSeconds);

namespace {

QString refusal(qint64 holder)
{
    // A holder of 0 (the lock freed in between, or no answer) leaves the connection part out of
    // the message.
    const QString who = holder > 0 ? QStringLiteral(" (connection %1)").arg(holder) : QString();
    return QStringLiteral("Another maintenance program is running on this server%1; "
                          "try again when it has finished.")
        .arg(who);
}

} // namespace

MaintenanceLock::Refused::Refused(qint64 holder) : Error(refusal(holder)), holder_(holder)
{
}

MaintenanceLock::MaintenanceLock(Connection& connection) : connection_(connection)
{
    const ResultSet result = connection_.query(kTake, QStringLiteral("getLock"));
    const QList<Value> row = result.rows.value(0);
    // Reads a column of the first row as a number; a missing row, a missing column or NULL gives
    // 0.
    const auto number = [&](int column) {
        return column < row.size() && !row[column].isNull() ? row[column].toText().toLongLong() : 0;
    };
    // 1: taken; 0: held by another session; NULL: the server could not take it.
    if (number(0) != 1)
        throw Refused(number(1));
    held_ = true;
    connection_.execute(kShortIdleTimeout, QStringLiteral("idleTimeout"));
}

MaintenanceLock::~MaintenanceLock()
{
    if (!held_ || connection_.isLost())
        return;
    try {
        release();
    } catch (const Error&) {
        // The error that ended the run is the one reported; ending the
        // session frees the lock all the same.
        connection_.close();
    }
}

void MaintenanceLock::release()
{
    if (!held_)
        return;
    held_ = false;
    connection_.query(kRelease, QStringLiteral("releaseLock"));
}

} // namespace db
