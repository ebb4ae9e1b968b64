/*
 * Runs command line tools to their end and hands back what they printed. runToEnd() does the work;
 * the other functions only put together arguments for xdotool and gdbus.
 */
#include "DesktopCommands.h"

#include "app/ApplicationDBusService.h"

#include <QProcess>

namespace DesktopCommands {

Finished runToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Only a normal end counts here: a tool that exits with code 1 still gives ok, so callers who
    // care must look at exitCode.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {true, process.exitCode(), QString::fromUtf8(process.readAll()).trimmed()};
}

bool pressKeys(const QString& windowId, const QString& keys) {
    // The key command names no window and goes to the active one, so --sync has to wait for the
    // activation first.
    return runToEnd(QStringLiteral("xdotool"), {"windowactivate", "--sync", windowId}).ok &&
           runToEnd(QStringLiteral("xdotool"), {"key", "--clearmodifiers", keys}).ok;
}

Finished activateAction(const QString& name) {
    return runToEnd(QStringLiteral("gdbus"),
                    {"call", "--session", "--dest", ApplicationDBusService::serviceName, "--object-path",
                     ApplicationDBusService::objectPath, "--method",
                     "org.freedesktop.Application.ActivateAction", name, "[]", "{}"});
}

} // namespace DesktopCommands
