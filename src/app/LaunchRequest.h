#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a launch asks for, read from the command line the desktop uses:
// "--dbus-service" when the session bus started the program to serve a call
// (the call then says what to show), "--action <name>" for a desktop action on
// a desktop that runs actions as commands. Anything else is ignored.
struct LaunchRequest {
    bool startedByBus = false;
    std::optional<QString> action;

    static LaunchRequest fromArguments(const QStringList& arguments);
};
