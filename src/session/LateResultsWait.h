#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class RecordingManager;

// After a recording stopped: waits a short while for the results of its last
// chunks, which are still on their way through transcription, so the final
// save has them. The save never waits longer than the limit; results later
// than that still reach the session's transcript.
//
// Main thread only; a wait in progress ends silently with this object.
class LateResultsWait {
public:
    struct Source {
        // Chunks the recording closed, its last included: whether a result is due.
        std::function<qint64()> closedChunkCount;
        // Results held so far: the wait ends when it grows.
        std::function<qsizetype()> resultCount;

        // The recording manager's counts.
        static Source of(RecordingManager& manager);
    };

    explicit LateResultsWait(Source source, std::chrono::milliseconds limit = std::chrono::seconds(2));

    // Calls `done(true)` once a result more than now has come, and `done(false)`
    // at once when no chunk was recorded or after the limit.
    void start(std::function<void(bool)> done);

private:
    void poll(qsizetype noted, qint64 deadlineMs, std::function<void(bool)> done);

    Source m_source;
    std::chrono::milliseconds m_limit;
    QObject m_context;
};
