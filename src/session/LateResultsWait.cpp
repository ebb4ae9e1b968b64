/*
 * Polls a source every 250 ms until it owes nothing or a countdown runs out, then gives the
 * outcome to the one stored callback. start() sets the countdown and makes the first poll, and
 * each poll that goes on spends a step and arms the timer again.
 */
#include "LateResultsWait.h"

#include "audio/RecordingService.h"
#include "transcription/RecordingManager.h"

using namespace std::chrono_literals;

namespace {

constexpr auto step = 250ms;

} // namespace

LateResultsWait::Source LateResultsWait::Source::of(RecordingManager& manager,
                                                   std::function<QSet<QString>()> recordings) {
    return {[&manager, recordings = std::move(recordings)] { return manager.isTranscribingClosedChunks(recordings()); },
            [&manager] {
                const auto* service = manager.recordingService();
                return std::chrono::milliseconds(qint64((service ? service->chunkDuration : 10.0) * 1000));
            }};
}

LateResultsWait::LateResultsWait(Source source, std::optional<std::chrono::milliseconds> limit,
                                 const SingleShotTimer::Factory& timers)
    : m_source(std::move(source)), m_limit(limit), m_step(timers(&m_context)) {
    QObject::connect(m_step, &SingleShotTimer::timeout, &m_context, [this] { poll(); });
}

LateResultsWait::~LateResultsWait() = default;

void LateResultsWait::start(std::function<void(bool)> done) {
    if (!m_source.awaiting())
        return done(false);
    m_done = std::move(done);
    // With a 10 s chunk and no limit, 40 steps are spent and the 41st poll finds 0 ms left and
    // ends the wait.
    m_left = m_limit.value_or(m_source.chunkLength());
    poll();
}

void LateResultsWait::poll() {
    if (!m_source.awaiting() || m_left <= 0ms)
        return endNow();
    m_left -= step;
    m_step->start(step);
}

void LateResultsWait::shortenTo(std::chrono::milliseconds limit) {
    // The step already under way counts against it.
    if (m_done)
        m_left = std::min(m_left, std::max(limit - step, 0ms));
}

void LateResultsWait::endNow() {
    m_step->stop();
    // Emptied before the call, so the callback can start a new wait without losing it, and a
    // second endNow() calls nothing.
    if (auto done = std::exchange(m_done, nullptr))
        done(true);
}
