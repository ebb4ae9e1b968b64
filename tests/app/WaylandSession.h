#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class OwnedProcess;

// A Wayland desktop of the test's own: sway, headless and without Xwayland,
// on one screen of `screen` device pixels at `scale`, in a runtime folder of
// its own. WAYLAND_DISPLAY names its socket while the object lives; it comes
// back, and sway ends, when it is destroyed, and with the test process
// however that ends. sway refuses to run as root: as root it
// runs as the user nobody, its folder theirs.
class WaylandSession {
public:
    WaylandSession(QSize screen, double scale);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Empty when sway is up; otherwise what failed.
    QString failure() const { return m_failure; }

    // Runs sway commands (as swaymsg takes them); true when sway carried out every one.
    bool command(const QString& commands);
    // The window of process `pid` as sway lays it out ("rect" with its
    // decorations, "window_rect" for the program's part, "geometry" the size
    // the program drew, "floating", "focused", "urgent"); empty while none is mapped.
    QJsonObject window(qint64 pid);
    QJsonArray workspaces();
    // The screen in logical pixels.
    QSize logicalScreen();
    // A fresh xdg-activation token from sway, as a launcher gets one for the program it starts.
    QString activationToken();

private:
    QJsonValue ask(const QString& type);

    // Under /tmp: a test's temporary folder may lie in one that the user nobody can't enter.
    QTemporaryDir m_runtime{QStringLiteral("/tmp/bq-wayland-XXXXXX")};
    QString m_failure;
    QString m_ipcSocket;
    std::unique_ptr<OwnedProcess> m_sway;
    QByteArray m_savedWaylandDisplay;
};
