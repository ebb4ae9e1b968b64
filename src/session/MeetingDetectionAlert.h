#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// An alert of meeting detection: what it says and its buttons, the first one
// being the default.
struct MeetingDetectionAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;

    // Ends with the index of the chosen button; closing the window counts as the last one.
    using Completion = std::function<void(int button)>;
    using Presenter = std::function<void(const MeetingDetectionAlert& alert, const Completion& completion)>;

    // The presenter of a program without a window: the alert is only logged
    // and ends with its last button. The application hands its dialog to
    // detection instead.
    static void present(const MeetingDetectionAlert& alert, const Completion& completion);
};
