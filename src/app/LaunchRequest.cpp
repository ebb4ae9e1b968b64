#include "LaunchRequest.h"

LaunchRequest LaunchRequest::fromArguments(const QStringList& arguments) {
    LaunchRequest request;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--dbus-service"))
            request.startedByBus = true;
        else if (arguments.at(i) == QLatin1String("--action") && i + 1 < arguments.size())
            request.action = arguments.at(++i);
    }
    return request;
}
