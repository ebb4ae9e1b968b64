#pragma once

#include "platform/SingleShotTimer.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

// The length of the running recording: counts from its start, with the time
// already recorded before a resume, and reports it every second while running.
// Main thread only.
class RecordingClock : public QObject {
    Q_OBJECT
public:
    // The time now, on any scale that only moves forward with the wall clock.
    using Now = std::function<std::chrono::milliseconds()>;

    // The event loop's timers and the wall clock unless a test gives its own.
    explicit RecordingClock(const SingleShotTimer::Factory& timers = SingleShotTimer::system(), Now now = {},
                            QObject* parent = nullptr);

    // Starts counting with `elapsed` seconds already behind.
    void start(double elapsed);
    // Stops the reports; the start is kept.
    void pause();
    // Stops the reports and forgets the start.
    void stop();
    // Seconds since the start, or nothing when the clock has none.
    std::optional<double> seconds() const;

signals:
    void tick(double seconds);

private:
    Now m_now;
    SingleShotTimer* m_timer;
    std::optional<std::chrono::milliseconds> m_start;
};
