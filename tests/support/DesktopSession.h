#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class OwnedProcess;
class QProcess;

// Private desktop services for one test program: its own D-Bus session bus,
// which starts no service on demand
// (or, with keepSessionBus, the one it was started in, such as the test
// services' bus with its keyring), optionally a notification server on it
// (python3-dbusmock's notification daemon) and optionally an X display (Xvfb)
// with a window manager (openbox).
// DBUS_SESSION_BUS_ADDRESS and DISPLAY point at them while the object lives;
// everything is stopped and the variables restored when it is destroyed, and
// nothing it started outlives the test process however that ends (OwnedProcess).
// Create it before anything connects to the session bus.
class DesktopSession {
public:
    enum Service { notificationServer = 1, display = 2, keepSessionBus = 4 };

    // `screen` is the display's size, when there is one.
    explicit DesktopSession(int services, QSize screen = QSize(800, 600));
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Empty when everything asked for is running; otherwise what failed.
    QString failure() const { return m_failure; }
    QString busAddress() const { return m_busAddress; }

    // Opens a small window whose WM_CLASS instance is `instance`; returns its
    // X window id, or an empty text when it did not appear.
    QString openWindow(const QString& instance);
    // Makes the window the active one and waits until the window manager says so.
    bool activate(const QString& windowId);
    // Starts `program` under the name `name` (a copy in a private folder), so
    // /proc shows that executable; it runs until the session ends.
    bool runAs(const QString& program, const QString& name, const QStringList& arguments);

private:
    // What the program writes to its error output goes to `errorLog`, or nowhere;
    // it runs in `environment`, or this process's.
    OwnedProcess* start(const QString& program, const QStringList& arguments, const QString& errorLog = {},
                        const QProcessEnvironment& environment = {});
    QByteArray firstLine(QProcess* process);
    bool startBus();
    bool startNotificationServer();
    bool startDisplay(QSize screen);
    bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

    QTemporaryDir m_dir;
    QString m_failure;
    QString m_busAddress;
    std::optional<QByteArray> m_savedBus; // nothing when the variable was not set
    std::optional<QByteArray> m_savedDisplay;
    QList<OwnedProcess*> m_processes; // stopped in reverse order
};
