#pragma once

#include "dbaccess/connection.h"
#include "dbaccess/error.h"

namespace db {

// One maintenance run at a time on a server: a named lock that the batch
// programs take on the session of their run, without waiting, right before
// its first statement, and release at its end. The server frees it by
// itself when the session ends, so a run cut by a lost connection never
// blocks the next start, and one whose client vanished blocks it for
// minutes at most (kShortIdleTimeout).
class MaintenanceLock {
public:
    // Another session holds the lock; nothing was changed.
    class Refused : public Error {
    public:
        explicit Refused(qint64 holder);
        // The connection id of the session that holds the lock; 0 when it
        // let go of it in between.
        qint64 holder() const { return holder_; }

    private:
        qint64 holder_;
    };

    static const QString kTake;    // "getLock": takes the lock, or tells who holds it
    static const QString kRelease; // "releaseLock"
    // "idleTimeout": right after the lock is taken, the session's idle limit
    // becomes kIdleSeconds. A run never idles that long between two
    // statements, so only a client that has vanished (a dropped network
    // keeps its socket open on the server) is ended by it, and with it the
    // lock, within minutes instead of the server's eight hours.
    static const QString kShortIdleTimeout;
    static constexpr int kIdleSeconds = 120;

    // Takes the lock on `connection`; throws Refused when another session
    // holds it.
    explicit MaintenanceLock(Connection& connection);
    // After a failure: releases the lock unless the session is lost (the
    // server has freed it); a session that cannot release it is closed,
    // which frees it as well.
    ~MaintenanceLock();
    MaintenanceLock(const MaintenanceLock&) = delete;
    MaintenanceLock& operator=(const MaintenanceLock&) = delete;

    // At the end of a run.
    void release();

private:
    Connection& connection_;
    bool held_ = false;
};

} // namespace db
