#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// The desktop's applications as meeting detection sees them: the one in front and
// the ones running, each known by an application identifier ("us.zoom.xos",
// "com.google.Chrome", ...). Linux programs that have a counterpart are given
// that identifier; others are known by their Flatpak or Snap id or window class.
// Used on the main thread; only the running processes are answered elsewhere.
class Workspace {
public:
    struct Application {
        QString bundleIdentifier;     // empty when the program cannot be identified
        qint64 processIdentifier = 0; // 0 when the window does not say
    };

    virtual ~Workspace() = default;

    // The desktop of this session: X11 (also XWayland) and /proc.
    static Workspace& shared();

    // The application owning the active window; nothing when no window is
    // active or none can be read (no X display).
    virtual std::optional<Application> frontmostApplication() = 0;
    // Whether this desktop tells other programs which window is in front. A
    // Wayland desktop does not: there only X11 programs' windows can be read,
    // and only while one of them is in front.
    virtual bool canReadFrontmostApplication() = 0;
    // Reads the identifiers of the user's running processes (empty ones left
    // out) as they are now, off the calling thread, and hands them to `completion`
    // on a thread of the workspace's. Readings are handed over in the order they
    // were asked for.
    virtual void runningBundleIdentifiers(std::function<void(QSet<QString>)> completion) = 0;

    // Whether the desktop has a notification settings panel we can open.
    virtual bool canOpenNotificationSettings() const = 0;
    // Opens that panel; false when there is none or it could not be started.
    virtual bool openNotificationSettings() = 0;
};
