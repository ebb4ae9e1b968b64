#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "platform/SingleShotTimer.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

// The running meeting's clock: when its recorded time began, where a pause
// froze it, a tick as each whole second of recorded time is reached while it
// runs, and the time the screens show. Time is read from `now` and the ticks
// wait on `timers`, which tests can move ahead.
//
// Main thread only.
class MeetingClock : public ObservableObject {
public:
    using Now = std::function<QDateTime()>;

    MeetingClock(Now now, std::function<void()> tick,
                 const SingleShotTimer::Factory& timers = SingleShotTimer::system());
    ~MeetingClock();
    MeetingClock(const MeetingClock&) = delete;
    MeetingClock& operator=(const MeetingClock&) = delete;

    // The shown time, as text().
    Published<QString> recordingTimeString{*this, QStringLiteral("00:00")};
    // When the recorded time began: moved later by each pause.
    Published<QDateTime> recordingStartTime;

    QDateTime now() const { return m_now(); }
    const QDateTime& startTime() const { return recordingStartTime(); }

    // Counts from `recordedSeconds` before now, not paused.
    void startAt(double recordedSeconds);
    // A new meeting's clock: counts from now and shows no time.
    void reset();
    // Freezes the count at now and stops ticking.
    void pause();
    // Moves the start past the pause, so the pause is not counted.
    void resume();
    void forgetPause() { m_pauseStart.reset(); }
    bool isPaused() const { return m_pauseStart.has_value(); }

    // Seconds recorded so far, to the pause when paused.
    double elapsedSeconds() const;
    // Seconds since the start, pauses aside: what each tick shows.
    double secondsSinceStart() const;

    // Shows the seconds since the start: what each tick shows.
    void showRunningTime();

    // Starting again replaces the pending tick, so there is never a second one.
    void startTicking();
    void stopTicking();
    bool isTicking() const;
    // Stops ticking at the end of a recording, shows `recordedSeconds` and
    // forgets a pause, so the clock counts to now again.
    void stop(double recordedSeconds);

    // "%02d:%02d" of whole minutes (not wrapped at 60) and seconds.
    static QString text(double seconds);

private:
    void scheduleTick();

    Now m_now;
    std::function<void()> m_tick;
    std::optional<QDateTime> m_pauseStart;
    std::unique_ptr<SingleShotTimer> m_timer;
    // Milliseconds of the count at which the pending tick is due.
    qint64 m_nextSecondAt = 0;
};
