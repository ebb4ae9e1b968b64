#pragma once

#include "session/DetectionFakes.h"
#include "session/SessionTestbed.h"

#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"
#include "store/MeetingsViewModel.h"

#include <QStringList>
#include <QTest>

#include <vector>

// The window's screens over a real meeting session (see SessionTestbed: a
// private sound server, the real recording manager and store in a temporary
// home) and a notification centre the test reads.
struct ShellTestbed {
    ShellTestbed() = default;
    explicit ShellTestbed(SessionTestbed::Options waits) : meeting(std::move(waits)) {}

    SessionTestbed meeting;
    FakeUserNotificationCenter notifications;

    RecordingViewModel& session() { return *meeting.session; }

    // Finishes a meeting a test left running, so the next one starts clean.
    void finishAnyMeeting() {
        if (meeting.session->isRecording())
            (void)meeting.finish(false);
        meeting.session->userFeedbackMessage = std::nullopt;
    }
};

// Every post of the given names on the application's command bus, in order.
class CommandSpy {
public:
    explicit CommandSpy(const QStringList& names) {
        for (const auto& name : names)
            m_observers.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification& notification) { posted.append(notification); }));
    }
    QStringList names() const {
        QStringList result;
        for (const auto& notification : posted)
            result << notification.name;
        return result;
    }
    QList<Notification> posted;

private:
    std::vector<Subscription> m_observers;
};
