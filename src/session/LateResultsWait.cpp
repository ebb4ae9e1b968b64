#include "LateResultsWait.h"

#include "audio/RecordingService.h"
#include "transcription/RecordingManager.h"

#include <QDateTime>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr auto step = 250ms;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

LateResultsWait::Source LateResultsWait::Source::of(RecordingManager& manager) {
    return {[&manager] { return manager.isTranscribingClosedChunks(); },
            [&manager] {
                const auto* service = manager.recordingService();
                return std::chrono::milliseconds(qint64((service ? service->chunkDuration : 10.0) * 1000));
            }};
}

LateResultsWait::LateResultsWait(Source source, std::optional<std::chrono::milliseconds> limit)
    : m_source(std::move(source)), m_limit(limit) {}

void LateResultsWait::start(std::function<void(bool)> done) {
    if (!m_source.awaiting())
        return done(false);
    poll(nowMs() + m_limit.value_or(m_source.chunkLength()).count(), std::move(done));
}

void LateResultsWait::poll(qint64 deadlineMs, std::function<void(bool)> done) {
    if (!m_source.awaiting() || nowMs() >= deadlineMs)
        return done(true);
    QTimer::singleShot(step, &m_context, [this, deadlineMs, done] { poll(deadlineMs, done); });
}
