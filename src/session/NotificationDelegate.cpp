#include "NotificationDelegate.h"

#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "transcription/RequestStartNewRecording.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

void raiseApplicationWindows() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    for (auto* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        window->raise();
        window->requestActivate();
    }
}

} // namespace

NotificationDelegate::NotificationDelegate(NotificationCenter& commandBus,
                                           std::function<void()> activateApplication,
                                           std::function<void()> requestStartNewRecording)
    : m_commandBus(commandBus),
      m_activateApplication(activateApplication ? std::move(activateApplication) : raiseApplicationWindows) {
    m_requestStartNewRecording = requestStartNewRecording ? std::move(requestStartNewRecording) : [this] {
        ::requestStartNewRecording({}, m_commandBus);
    };
}

NotificationDelegate& NotificationDelegate::shared() {
    return SharedInstance<NotificationDelegate>::get("NotificationDelegate");
}

UserNotificationCenterDelegate::PresentationOptions
NotificationDelegate::willPresentNotification(const NotificationRequest&) {
    return banner | list | sound;
}

void NotificationDelegate::didReceiveNotificationResponse(const NotificationResponse& response,
                                                          const std::function<void()>& completionHandler) {
    handleResponse(response, completionHandler);
}

void NotificationDelegate::handleResponse(const NotificationResponse& response,
                                          const std::function<void()>& completionHandler) {
    const auto& action = response.actionIdentifier;
    if (action == QLatin1String("START_RECORDING")) {
        MainThread::post([this] { m_requestStartNewRecording(); });
    } else if (action == QLatin1String("OPEN_APP") ||
               action == QLatin1String(UserNotificationCenter::defaultActionIdentifier)) {
        m_activateApplication();
        m_commandBus.post(CommandNames::SelectMeetingsTab);
    } else if (action == QLatin1String(UserNotificationCenter::dismissActionIdentifier)) {
        m_commandBus.post(CommandNames::MeetingNotificationDismissed);
    }
    completionHandler();
}
