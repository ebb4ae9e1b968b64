#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Commands a test runs beside the real program, as a desktop would: a tool
// run to its end, and the program's desktop actions called over D-Bus.
namespace DesktopCommands {

struct Finished {
    bool ok = false;
    int exitCode = -1;
    QString output;
};

// What `program` printed (both channels) and its exit code; not ok when it
// crashed or ran past a minute.
Finished runToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {});
// Presses `keys` (xdotool's names, "ctrl+q") in the window `windowId` as the user does.
bool pressKeys(const QString& windowId, const QString& keys);
// Calls org.freedesktop.Application.ActivateAction on the application's name.
Finished activateAction(const QString& name);

} // namespace DesktopCommands
