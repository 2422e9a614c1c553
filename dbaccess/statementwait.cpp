#include "dbaccess/statementwait.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace db {
namespace {

WaitWatcher*& current()
{
    static WaitWatcher* watcher = nullptr;
    return watcher;
}

} // namespace

void setWaitWatcher(WaitWatcher* watcher)
{
    current() = watcher;
}

WaitWatcher* waitWatcher()
{
    return current();
}

bool socketReady(qintptr socket, bool forWrite, int timeoutMs)
{
#ifdef _WIN32
    WSAPOLLFD entry{static_cast<SOCKET>(socket), static_cast<SHORT>(forWrite ? POLLWRNORM : POLLRDNORM), 0};
    return WSAPoll(&entry, 1, timeoutMs) > 0;
#else
    pollfd entry{static_cast<int>(socket), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    int ready;
    do
        ready = ::poll(&entry, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    // An error or a hang-up counts as ready: the client library then reads
    // it and reports the lost connection.
    return ready != 0;
#endif
}

void shutDownSocket(qintptr socket)
{
#ifdef _WIN32
    ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
#else
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
#endif
}

} // namespace db
