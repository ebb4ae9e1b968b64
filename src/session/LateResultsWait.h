#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class RecordingManager;

// After a recording stopped: waits for the results of every chunk it closed,
// its last one included, which are still on their way through transcription,
// so the final save has them. The wait lasts no longer than a model takes on a
// full chunk (the chunk's length, unless a limit is given); results later than
// that still reach the session's transcript.
//
// Main thread only; a wait in progress ends silently with this object.
class LateResultsWait {
public:
    struct Source {
        // Whether a chunk the recording closed still owes its results.
        std::function<bool()> awaiting;
        // How long a full chunk of the recording is.
        std::function<std::chrono::milliseconds()> chunkLength;

        // The recording manager's.
        static Source of(RecordingManager& manager);
    };

    explicit LateResultsWait(Source source, std::optional<std::chrono::milliseconds> limit = std::nullopt);

    // Calls `done(waited)` once no result is due any more, or at the limit;
    // at once, with `waited` false, when none is due.
    void start(std::function<void(bool)> done);

private:
    void poll(qint64 deadlineMs, std::function<void(bool)> done);

    Source m_source;
    std::optional<std::chrono::milliseconds> m_limit;
    QObject m_context;
};
