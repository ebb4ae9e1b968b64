/*
 * Turns the answer to a notification into a request for a recording, a window brought forward or a
 * command on the bus. Both delegate entry points for an answer end in handleResponse(), which
 * picks the branch by the action's identifier and then reports completion. The two actions that
 * can be replaced are settled once, in the constructor.
 */
#include "NotificationDelegate.h"

#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/WindowActivation.h"
#include "transcription/RequestStartNewRecording.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

void raiseApplicationWindows() {
    // Without a GUI application there are no windows to list, so a program running on a plain
    // QCoreApplication does nothing here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    for (auto* window : QGuiApplication::topLevelWindows()) {
        // Hidden windows are passed over, so an answer does not bring back one the user closed.
        if (!window->isVisible())
            continue;
        window->raise();
        window->requestActivate();
    }
}

} // namespace

// An empty function selects the default. The default recording request captures `this` to reach
// the bus, which is one reason the class must not be copied: a copy's function would still point
// at the first object.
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
    // The server's token lets the window come forward with the answer.
    const QString token = response.activationToken;
    if (action == QLatin1String("START_RECORDING")) {
        // Runs later on the main thread, when `response` may be gone, so the lambda holds its own
        // copy of the token.
        MainThread::post([this, token] { WindowActivation::withToken(token, m_requestStartNewRecording); });
    } else if (action == QLatin1String("OPEN_APP") ||
               action == QLatin1String(UserNotificationCenter::defaultActionIdentifier)) {
        WindowActivation::withToken(token, m_activateApplication);
        m_commandBus.post(CommandNames::SelectMeetingsTab);
    } else if (action == QLatin1String(UserNotificationCenter::dismissActionIdentifier)) {
        m_commandBus.post(CommandNames::MeetingNotificationDismissed);
    }
    // Reached from each branch, unknown actions included, so the notification centre gets its
    // completion once per answer. For a new recording it doesn't wait for the posted request.
    completionHandler();
}
