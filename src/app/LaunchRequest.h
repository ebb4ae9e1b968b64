#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// What a launch asks for, read from the command line the desktop uses:
// "--dbus-service" when the session bus started the program to serve a call
// (the call then says what to show), "--action <name>" for a desktop action on
// a desktop that runs actions as commands. Anything else is ignored.
struct LaunchRequest {
    bool startedByBus = false;
    std::optional<QString> action;
    // What the launcher gave this process for bringing a window forward, as
    // org.freedesktop.Application's platform data: "activation-token" (Wayland's
    // XDG_ACTIVATION_TOKEN) and "desktop-startup-id" (X11's DESKTOP_STARTUP_ID).
    QVariantMap platformData;

    static LaunchRequest fromArguments(const QStringList& arguments);
    // The launcher's tokens among `environment` ("NAME=value" entries).
    static QVariantMap platformDataFrom(const QList<QByteArray>& environment);
};
