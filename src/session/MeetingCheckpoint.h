#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

// Paces the writes that keep a recording meeting's row a few seconds behind
// the session, so a crash loses at most those seconds. Requests are coalesced:
// the first starts a short timer and those until it fires ride along; at most
// one write is in flight and one more waits for it.
//
// The write itself is the caller's, queued with the store's one writer, so
// stop() before the final save is queued puts every checkpoint before it:
// the final save always wins. Main thread only.
class MeetingCheckpoint {
public:
    // Queues one write of the session as it is when called, and calls
    // `written` once the store has it (also when it failed).
    using Write = std::function<void(std::function<void()> written)>;

    explicit MeetingCheckpoint(Write write, std::chrono::milliseconds delay = std::chrono::seconds(2));
    ~MeetingCheckpoint();
    MeetingCheckpoint(const MeetingCheckpoint&) = delete;
    MeetingCheckpoint& operator=(const MeetingCheckpoint&) = delete;

    // Takes requests from now on.
    void start();
    // Drops the waiting write and takes no request until start(); a write in
    // flight is already queued and lands before anything queued after this.
    void stop();
    void request();
    bool isStarted() const { return m_started; }
    // Whether a write is due when the short timer fires; writes come only then.
    bool isScheduled() const { return m_timer.isActive(); }
    bool isWriteInFlight() const { return m_inFlight; }

private:
    void writeNow();

    Write m_write;
    QTimer m_timer;
    bool m_started = false;
    bool m_inFlight = false;
    bool m_pending = false;
    // A write's completion that comes after stop() or a new start() is not this run's.
    quint64 m_run = 0;
};
