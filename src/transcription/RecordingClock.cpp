/*
 * Derives the elapsed time from a stored start instant instead of adding up ticks, so a late tick
 * causes no drift.
 */
#include "RecordingClock.h"

#include <QDateTime>

using namespace std::chrono_literals;

RecordingClock::RecordingClock(const SingleShotTimer::Factory& timers, Now now, QObject* parent)
    : QObject(parent),
      m_now(now ? std::move(now)
                : [] { return std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch()); }),
      m_timer(timers(this)) {
    connect(m_timer, &SingleShotTimer::timeout, this, [this] {
        m_timer->start(1s);
        // The start is set whenever this runs, since stop() ends the timer before clearing it.
        emit tick(*seconds());
    });
}

void RecordingClock::start(double elapsed) {
    // With now at 100000 ms, start(5.0) stores 95000, so seconds() begins at 5.0.
    m_start = m_now() - std::chrono::milliseconds(qint64(elapsed * 1000));
    m_timer->start(1s);
}

void RecordingClock::pause() {
    m_timer->stop();
}

void RecordingClock::stop() {
    pause();
    m_start.reset();
}

std::optional<double> RecordingClock::seconds() const {
    if (!m_start)
        return std::nullopt;
    return double((m_now() - *m_start).count()) / 1000.0;
}
