#pragma once

#include <QDBusConnection>

#include <chrono>

class ApplicationDBusService;
struct LaunchRequest;

// One BrindleQuorum per session: the first launch owns the bus name and serves
// the application object there; a later launch hands its request (activate, or
// run an action) to that instance and ends. Without a session bus every launch
// runs on its own. The bus is asked with a bounded wait, before any window.
//
// Main thread only.
class SingleInstance {
public:
    static constexpr std::chrono::milliseconds callTimeout{5000};

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Claim {
        primary,    // this process is the application; its object serves the bus
        handedOver, // another instance took the request; end this process
        failed,     // another instance owns the name but did not take the request
    };

    // Serves the application object and asks for the name; when another
    // instance has it, passes `request` on to that one.
    Claim claim(const LaunchRequest& request);

    // The object that answers the desktop's calls while this is the primary instance.
    ApplicationDBusService& service() { return *m_service; }

private:
    bool handOver(const LaunchRequest& request);

    QDBusConnection m_bus;
    ApplicationDBusService* m_service;
};
