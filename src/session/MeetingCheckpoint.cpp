/*
 * Turns bursts of requests into spaced writes: a request arms a one-shot timer, its timeout starts
 * the write, and a request made during that write has its completion arm the timer again.
 */
#include "MeetingCheckpoint.h"

MeetingCheckpoint::MeetingCheckpoint(Write write, std::chrono::milliseconds delay)
    : m_write(std::move(write)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { writeNow(); });
}

MeetingCheckpoint::~MeetingCheckpoint() = default;

void MeetingCheckpoint::start() {
    stop();
    m_started = true;
}

void MeetingCheckpoint::stop() {
    m_started = false;
    m_pending = false;
    m_inFlight = false;
    ++m_run;
    m_timer.stop();
}

void MeetingCheckpoint::request() {
    if (!m_started)
        return;
    if (m_inFlight)
        m_pending = true;
    else if (!m_timer.isActive())
        m_timer.start();
}

void MeetingCheckpoint::writeNow() {
    if (!m_started)
        return;
    // Set before the call, since a write that completes at once would otherwise leave the flag
    // standing.
    m_inFlight = true;
    m_write([this, run = m_run] {
        if (run != m_run)
            return;
        m_inFlight = false;
        if (m_pending) {
            m_pending = false;
            m_timer.start();
        }
    });
}
