#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

// A D-Bus session bus that never answers, standing in for a Secret Service that
// hangs (a keyring waiting behind its unlock prompt). It accepts connections on a
// Unix socket and holds each one unanswered until release() or until
// `holdLimit` has passed, then closes it, so the client's call fails. It keeps
// time on its own thread, so it goes on while the main thread is blocked.
class StalledSessionBus {
public:
    explicit StalledSessionBus(std::chrono::milliseconds holdLimit);
    ~StalledSessionBus();
    StalledSessionBus(const StalledSessionBus&) = delete;
    StalledSessionBus& operator=(const StalledSessionBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS: "unix:path=…".
    QString address() const;
    // Closes every held connection now and every later one at once.
    void release();

    int connections() const { return m_connections; }
    // Connections that were still held when their limit passed.
    int connectionsHeldToTheLimit() const { return m_heldToTheLimit; }

private:
    void serve();

    std::chrono::milliseconds m_holdLimit;
    QTemporaryDir m_folder;
    int m_listener = -1;
    std::atomic<bool> m_released = false;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_connections = 0;
    std::atomic<int> m_heldToTheLimit = 0;
    std::thread m_thread;
};
