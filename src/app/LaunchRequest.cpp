/*
 * Builds a launch request from two sources: the arguments give the start mode and the action, and
 * the process's initial environment gives the window activation tokens.
 */
#include "LaunchRequest.h"

#include "ApplicationDBusService.h"

#include <QFile>

namespace {

// The environment the process started with: Qt's X11 plugin takes
// DESKTOP_STARTUP_ID out of the live one as the application starts.
QList<QByteArray> startEnvironment() {
    QFile environ(QStringLiteral("/proc/self/environ"));
    // If the file cannot be opened the list is empty, and the request simply carries no platform
    // data.
    return environ.open(QIODevice::ReadOnly) ? environ.readAll().split('\0') : QList<QByteArray>();
}

} // namespace

LaunchRequest LaunchRequest::fromArguments(const QStringList& arguments) {
    LaunchRequest request;
    // Starts at 1 to skip the program name. An "--action" in last place has no name after it and
    // is ignored; if it is repeated, the last name wins.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--dbus-service"))
            request.startedByBus = true;
        else if (arguments.at(i) == QLatin1String("--action") && i + 1 < arguments.size())
            request.action = arguments.at(++i);
    }
    request.platformData = platformDataFrom(startEnvironment());
    return request;
}

QVariantMap LaunchRequest::platformDataFrom(const QList<QByteArray>& environment) {
    const struct {
        QByteArray variable;
        QString key;
    } tokens[] = {{"XDG_ACTIVATION_TOKEN=", ApplicationDBusService::activationTokenKey},
                  {"DESKTOP_STARTUP_ID=", ApplicationDBusService::startupIdKey}};
    // "XDG_ACTIVATION_TOKEN=abc" stores "abc" under the activation token key; with nothing after
    // the "=" no entry is made.
    QVariantMap data;
    for (const QByteArray& entry : environment)
        for (const auto& [variable, key] : tokens)
            if (entry.startsWith(variable) && entry.size() > variable.size())
                data.insert(key, QString::fromUtf8(entry.mid(variable.size())));
    return data;
}
