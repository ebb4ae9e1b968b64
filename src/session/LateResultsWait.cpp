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
    return {[&manager] {
                // The stop's last chunk is still on its way to transcription, so
                // the recording's own count says whether a result is due, not
                // the chunks seen so far.
                const auto* service = manager.recordingService();
                return service ? service->closedChunkCount() : manager.currentChunkIndex();
            },
            [&manager] { return manager.transcriptions().size(); }};
}

LateResultsWait::LateResultsWait(Source source, std::chrono::milliseconds limit)
    : m_source(std::move(source)), m_limit(limit) {}

void LateResultsWait::start(std::function<void(bool)> done) {
    if (m_source.closedChunkCount() < 1)
        return done(false);
    poll(m_source.resultCount(), nowMs() + m_limit.count(), std::move(done));
}

void LateResultsWait::poll(qsizetype noted, qint64 deadlineMs, std::function<void(bool)> done) {
    if (nowMs() >= deadlineMs)
        return done(false);
    if (m_source.resultCount() > noted)
        return done(true);
    QTimer::singleShot(step, &m_context, [this, noted, deadlineMs, done] { poll(noted, deadlineMs, done); });
}
