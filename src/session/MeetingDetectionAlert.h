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

    // Shows the alert through the presenter the application installed, without
    // blocking the caller. With none installed (no window) it is only logged
    // and ends with its last button.
    static void present(const MeetingDetectionAlert& alert, const Completion& completion);
    // Main thread, before detection runs; the screens install their dialog here.
    static void setPresenter(Presenter presenter);
};
