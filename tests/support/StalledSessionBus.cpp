/*
 * Listens on a Unix socket in its own folder and holds the connections it accepts without reading
 * or answering. One thread accepts and closes them, steered by the flags that release() and the
 * destructor set. The socket listens before that thread starts, so a client can connect as soon as
 * the object exists.
 */
#include "StalledSessionBus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct HeldConnection {
    int socket;
    Clock::time_point until;
};

} // namespace

StalledSessionBus::StalledSessionBus(std::chrono::milliseconds holdLimit) : m_holdLimit(holdLimit) {
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = m_folder.filePath(QStringLiteral("bus")).toLocal8Bit();
    // Copying one byte less than the array holds keeps the zeroed last byte as terminator.
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::listen(m_listener, 16);
    m_thread = std::thread([this] { serve(); });
}

StalledSessionBus::~StalledSessionBus() {
    m_stopping = true;
    // The thread polls m_listener until it ends, so the descriptor is closed only after the join.
    m_thread.join();
    ::close(m_listener);
}

QString StalledSessionBus::address() const {
    return QStringLiteral("unix:path=") + m_folder.filePath(QStringLiteral("bus"));
}

void StalledSessionBus::release() {
    m_released = true;
}

void StalledSessionBus::serve() {
    std::vector<HeldConnection> held;
    while (!m_stopping) {
        pollfd listener{m_listener, POLLIN, 0};
        // Waiting at most 5 ms lets the loop notice a stop, a release or an expired hold when
        // nobody connects.
        if (::poll(&listener, 1, 5) > 0) {
            const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket >= 0) {
                ++m_connections;
                held.push_back({socket, Clock::now() + m_holdLimit});
            }
        }
        const auto now = Clock::now();
        std::erase_if(held, [this, now](const HeldConnection& connection) {
            const bool timedOut = now >= connection.until;
            if (!timedOut && !m_released)
                return false;
            // Only holds that ran out before a release are counted. After a release, a new
            // connection is closed in the same round that accepts it.
            if (timedOut && !m_released)
                ++m_heldToTheLimit;
            ::close(connection.socket);
            return true;
        });
    }
    for (const auto& connection : held)
        ::close(connection.socket);
}
