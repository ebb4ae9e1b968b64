#include "MeetingClock.h"

#include <QTimer>

#include <algorithm>

namespace {

double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

MeetingClock::MeetingClock(Now now, std::function<void()> tick)
    : m_now(std::move(now)), m_tick(std::move(tick)), m_start(m_now()) {}

MeetingClock::~MeetingClock() = default;

void MeetingClock::startAt(double recordedSeconds) {
    m_pauseStart.reset();
    m_start = now().addMSecs(-qint64(recordedSeconds * 1000.0));
}

void MeetingClock::pause() {
    m_timer.reset();
    m_pauseStart = now();
}

void MeetingClock::resume() {
    if (!m_pauseStart)
        return;
    m_start = m_start.addMSecs(m_pauseStart->msecsTo(now()));
    m_pauseStart.reset();
}

double MeetingClock::elapsedSeconds() const {
    return std::max(0.0, secondsBetween(m_start, m_pauseStart.value_or(now())));
}

double MeetingClock::secondsSinceStart() const {
    return secondsBetween(m_start, now());
}

void MeetingClock::startTicking() {
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(1000);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { m_tick(); });
    m_timer->start();
}

void MeetingClock::stopTicking() {
    m_timer.reset();
}

QString MeetingClock::text(double seconds) {
    const qint64 whole = seconds > 0 ? qint64(seconds) : 0;
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}
