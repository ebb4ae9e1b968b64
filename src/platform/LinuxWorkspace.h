#pragma once

#include "Workspace.h"

#include "SerialQueue.h"

#include <QStringList>

struct xcb_connection_t;

// The workspace of an X11 session (XWayland included): the active window from
// _NET_ACTIVE_WINDOW with its _NET_WM_PID and WM_CLASS, the running processes
// from /proc. Without a display there is no frontmost application; in a
// Wayland session it is read, as far as XWayland knows it, but not readable. Keeps one
// display connection and reopens it after the server went away. The process
// list is read afresh for every request on a serial queue of its own, so the
// caller's thread never walks /proc.
class LinuxWorkspace : public Workspace {
public:
    LinuxWorkspace();
    ~LinuxWorkspace() override;
    LinuxWorkspace(const LinuxWorkspace&) = delete;
    LinuxWorkspace& operator=(const LinuxWorkspace&) = delete;

    std::optional<Application> frontmostApplication() override;
    bool canReadFrontmostApplication() override;
    void runningBundleIdentifiers(std::function<void(QSet<QString>)> completion) override;
    bool canOpenNotificationSettings() const override;
    bool openNotificationSettings() override;

    // How a process presents itself.
    struct ProcessIdentity {
        QString sandboxIdentifier; // Flatpak id or Snap name; empty outside a sandbox
        QString executableName;
    };
    static ProcessIdentity processIdentity(qint64 processIdentifier);
    // The Flatpak id or Snap name from the process's control group.
    static QString sandboxIdentifier(qint64 processIdentifier);
    // The same from the text of /proc/<pid>/cgroup.
    static QString sandboxIdentifier(const QString& controlGroups);
    static QSet<QString> readRunningBundleIdentifiers();

private:
    bool connectDisplay();
    void disconnectDisplay();

    xcb_connection_t* m_connection = nullptr;
    unsigned m_root = 0;
    unsigned m_activeWindowAtom = 0;
    unsigned m_pidAtom = 0;

    SerialQueue m_queue{"Workspace"}; // last member: drained before the rest goes
};
