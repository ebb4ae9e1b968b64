#include "MeetingClock.h"

#include <algorithm>

namespace {

double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

MeetingClock::MeetingClock(Now now, std::function<void()> tick, const SingleShotTimer::Factory& timers)
    : recordingStartTime(*this, now()), m_now(std::move(now)), m_tick(std::move(tick)), m_timer(timers(nullptr)) {
    QObject::connect(m_timer.get(), &SingleShotTimer::timeout, m_timer.get(), [this] {
        // The event loop may wake a timer a little early: wait out the rest.
        const qint64 sinceStart = startTime().msecsTo(m_now());
        if (sinceStart < m_nextSecondAt) {
            m_timer->start(std::chrono::milliseconds(m_nextSecondAt - sinceStart));
            return;
        }
        scheduleTick();
        m_tick();
    });
}

MeetingClock::~MeetingClock() = default;

void MeetingClock::startAt(double recordedSeconds) {
    m_pauseStart.reset();
    recordingStartTime = now().addMSecs(-qint64(recordedSeconds * 1000.0));
    if (isTicking())
        scheduleTick();
}

void MeetingClock::reset() {
    recordingTimeString = QStringLiteral("00:00");
    startAt(0);
}

void MeetingClock::pause() {
    m_timer->stop();
    m_pauseStart = now();
}

void MeetingClock::resume() {
    if (!m_pauseStart)
        return;
    recordingStartTime = startTime().addMSecs(m_pauseStart->msecsTo(now()));
    m_pauseStart.reset();
}

double MeetingClock::elapsedSeconds() const {
    return std::max(0.0, secondsBetween(startTime(), m_pauseStart.value_or(now())));
}

double MeetingClock::secondsSinceStart() const {
    return secondsBetween(startTime(), now());
}

void MeetingClock::showRunningTime() {
    recordingTimeString = text(secondsSinceStart());
}

void MeetingClock::startTicking() {
    scheduleTick();
}

void MeetingClock::stopTicking() {
    m_timer->stop();
}

bool MeetingClock::isTicking() const {
    return m_timer->isActive();
}

void MeetingClock::stop(double recordedSeconds) {
    stopTicking();
    recordingTimeString = text(recordedSeconds);
    forgetPause();
}

void MeetingClock::scheduleTick() {
    // The shown text truncates to whole seconds: ticks on a fixed period could
    // land just before each second (showing it a second late), and one tick a
    // little late after an early one skipped a second. Each tick therefore waits
    // for the next whole second of the count; a late tick delays only itself.
    const qint64 sinceStart = startTime().msecsTo(now());
    const qint64 intoSecond = ((sinceStart % 1000) + 1000) % 1000;
    m_nextSecondAt = sinceStart - intoSecond + 1000;
    m_timer->start(std::chrono::milliseconds(1000 - intoSecond));
}

QString MeetingClock::text(double seconds) {
    const qint64 whole = seconds > 0 ? qint64(seconds) : 0;
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}
