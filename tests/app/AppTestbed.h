#pragma once

#include "ui/shell/ShellTestbed.h"

#include "app/AppServices.h"
#include "platform/UserDefaults.h"
#include "session/NotificationDelegate.h"

// The shell over a real meeting session (ShellTestbed) with the application's
// own settings and command bus (the standard ones, in that home).
struct AppTestbed : ShellTestbed {
    AppServices services() {
        return {&UserDefaults::standard(),
                &NotificationCenter::defaultCenter(),
                meeting.manager.get(),
                meeting.openAI.get(),
                [this]() -> RecordingViewModel& { return *meeting.session; },
                [this]() -> DatabaseNotifier& { return meeting.store.notifier(); },
                &notifications,
                &NotificationDelegate::shared(),
                {},
                {}};
    }
};
