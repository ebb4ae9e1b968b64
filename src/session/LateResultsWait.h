#pragma once

#include "platform/SingleShotTimer.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class RecordingManager;

// After a recording stopped: waits for the results of every chunk it closed,
// its last one included, which are still on their way through transcription,
// so the final save has them. The wait lasts no longer than a model takes on a
// full chunk (the chunk's length, unless a limit is given); results later than
// that still reach the saved meeting (LateTranscriptWriter). Its steps wait on
// `timers`, which tests can move ahead.
//
// Main thread only; a wait in progress ends silently with this object.
class LateResultsWait {
public:
    struct Source {
        // Whether a chunk the recording closed still owes its results.
        std::function<bool()> awaiting;
        // How long a full chunk of the recording is.
        std::function<std::chrono::milliseconds()> chunkLength;

        // The recording manager's, for the chunks of `recordings` (the
        // meeting's own) alone: an earlier recording being completed owes
        // nothing to this meeting.
        static Source of(RecordingManager& manager, std::function<QSet<QString>()> recordings);
    };

    // A wait with no limit of its own: it ends when nothing is due or when
    // endNow() is called (at a quit's deadline).
    static constexpr std::chrono::milliseconds noLimit = std::chrono::milliseconds::max();

    LateResultsWait(Source source, std::optional<std::chrono::milliseconds> limit = std::nullopt,
                    const SingleShotTimer::Factory& timers = SingleShotTimer::system());
    ~LateResultsWait();
    LateResultsWait(const LateResultsWait&) = delete;
    LateResultsWait& operator=(const LateResultsWait&) = delete;

    // Calls `done(waited)` once no result is due any more, or at the limit;
    // at once, with `waited` false, when none is due.
    void start(std::function<void(bool)> done);
    // Ends the wait in progress by `limit` from now at the latest (a start
    // waiting for the finish); nothing when none is in progress.
    void shortenTo(std::chrono::milliseconds limit);
    // Ends the wait in progress now, as its limit would; nothing when none is in progress.
    void endNow();

private:
    void poll();

    Source m_source;
    std::optional<std::chrono::milliseconds> m_limit;
    QObject m_context;
    SingleShotTimer* m_step;
    std::chrono::milliseconds m_left{0};
    std::function<void(bool)> m_done;
};
