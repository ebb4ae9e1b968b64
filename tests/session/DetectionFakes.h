#pragma once

#include "platform/InputDeviceMonitor.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "platform/Workspace.h"

#include <QCoreApplication>

#include <thread>

// Stand-ins for the desktop: the tests set what the microphone, the windows and
// the notification server report, and read what was asked of them.

struct FakeInputDeviceMonitor : InputDeviceMonitor {
    bool hasDefaultSource = true;
    bool running = false;
    bool hasDefaultInputDevice() const override { return hasDefaultSource; }
    bool isRunningSomewhere() const override { return running; }
};

struct FakeWorkspace : Workspace {
    std::optional<QString> frontmost;
    QSet<QString> running;
    bool hasSettingsPanel = true;
    bool frontmostReadable = true;
    int frontmostReads = 0;
    int settingsOpened = 0;

    std::optional<Application> frontmostApplication() override {
        ++frontmostReads;
        if (!frontmost)
            return std::nullopt;
        return Application{*frontmost, 4242};
    }
    bool canReadFrontmostApplication() override { return frontmostReadable; }
    // Answers from a thread of its own, as the desktop's workspace does.
    void runningBundleIdentifiers(std::function<void(QSet<QString>)> completion) override {
        std::thread([completion = std::move(completion), running = running] { completion(running); }).join();
    }
    bool canOpenNotificationSettings() const override { return hasSettingsPanel; }
    bool openNotificationSettings() override {
        ++settingsOpened;
        return hasSettingsPanel;
    }
};

// Answers from a thread of its own, as a notification server may.
struct FakeUserNotificationCenter : UserNotificationCenter {
    AuthorizationStatus status = AuthorizationStatus::authorized;
    // What a request answers; it also becomes the status (authorized or denied).
    bool grantsAuthorization = true;
    int settingsRequests = 0;
    int authorizationRequests = 0;
    QList<NotificationCategory> categories;
    QList<NotificationRequest> requests;
    UserNotificationCenterDelegate* delegate = nullptr;

    void getNotificationSettings(const std::function<void(AuthorizationStatus)>& completionHandler) override {
        ++settingsRequests;
        std::thread([completionHandler, status = status] { completionHandler(status); }).join();
    }
    void requestAuthorization(const std::function<void(bool)>& completionHandler) override {
        ++authorizationRequests;
        status = grantsAuthorization ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
        std::thread([completionHandler, granted = grantsAuthorization] {
            completionHandler(granted);
        }).join();
    }
    void setNotificationCategories(const QList<NotificationCategory>& newCategories) override {
        categories = newCategories;
    }
    void add(const NotificationRequest& request) override { requests << request; }
    void setDelegate(UserNotificationCenterDelegate* newDelegate) override { delegate = newDelegate; }
};

// What a detection service is built over in a test: settings in a new file
// in `folder` and the fakes above.
struct DetectionDesk {
    explicit DetectionDesk(const QString& folder)
        : defaults(SettingsFileWriter::shared(),
                   QStringLiteral("%1/defaults-%2.json").arg(folder).arg(nextFile())) {}

    UserDefaults defaults;
    FakeInputDeviceMonitor microphone;
    MicrophoneAuthorization authorization{microphone};
    FakeWorkspace workspace;
    FakeUserNotificationCenter notifications;
    NotificationCenter bus;

private:
    static int nextFile() {
        static int file = 0;
        return ++file;
    }
};

// Runs what is queued for the main thread, including work that queues more.
inline void runQueuedWork() {
    for (int round = 0; round < 20; ++round)
        QCoreApplication::sendPostedEvents();
}
