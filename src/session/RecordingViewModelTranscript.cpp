// The live transcript: every list the recording manager publishes becomes the
// displayed results, the plain text and the structured text.

#include "RecordingViewModel.h"

#include "LiveTranscript.h"
#include "MeetingCheckpoint.h"
#include "StructuredTranscriptEncoder.h"

#include "audio/RecordingService.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "transcription/RecordingManager.h"

#include <QDateTime>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr qint64 lateResultWaitMs = 2000;
constexpr auto lateResultStep = 250ms;

} // namespace

QList<TranscriptionResult>
RecordingViewModel::sessionResults(const QList<TranscriptionResult>& managerResults) const {
    if (!m_firstResumedChunk)
        return managerResults;
    QList<TranscriptionResult> results = m_restoredResults;
    results.reserve(m_restoredResults.size() + managerResults.size());
    for (const auto& result : managerResults) {
        // An earlier recording's chunk still being transcribed answers later
        // with an index below the resumed recording's first.
        if (result.chunkIndex >= *m_firstResumedChunk && !m_earlierResultIds.contains(result.id()))
            results.append(result);
    }
    return results;
}

void RecordingViewModel::rememberEarlierResults() {
    const auto& manager = *m_services.recordingManager;
    // A resumed recording goes on numbering the manager's chunks from here.
    m_firstResumedChunk = manager.currentChunkIndex();
    m_earlierResultIds.clear();
    for (const auto& result : manager.transcriptions())
        m_earlierResultIds.insert(result.id());
}

void RecordingViewModel::postTranscriptUpdated() {
    later([this] { m_services.notificationCenter->post(CommandNames::TranscriptUpdated); });
}

void RecordingViewModel::applyTranscriptions(const QList<TranscriptionResult>& results) {
    const auto kept = LiveTranscript::keptInTimeOrder(sessionResults(results));
    // The manager publishes each result twice (first without the entries it
    // replaces, then with it added): an unchanged list writes nothing, and a
    // result added at the end only extends the texts.
    m_liveText.update(kept, m_restoredText);
    m_keptResults = kept;
    transcriptionMessages = LiveTranscript::displayed(kept);
    finalTranscript = m_liveText.plain();
    structuredFinalTranscript = m_liveText.structured();
    postTranscriptUpdated();
    m_checkpoint->request();
}

void RecordingViewModel::rebuildTranscriptFromManager() {
    const auto all =
        LiveTranscript::sortedByTime(sessionResults(m_services.recordingManager->transcriptions()));
    finalTranscript = LiveTranscript::plainText(all, QStringLiteral(" "), m_restoredText);
    structuredFinalTranscript = StructuredTranscriptEncoder::encode(all);
    postTranscriptUpdated();
}

void RecordingViewModel::waitForFinalTranscription(Completion<bool> completion) {
    const auto& manager = *m_services.recordingManager;
    // The stop's last chunk is still on its way to transcription, so the
    // recording's own count says whether a result is due, not the chunks seen so far.
    const auto* service = manager.recordingService();
    if ((service ? service->closedChunkCount() : manager.currentChunkIndex()) < 1)
        return completion(false);
    pollForLateResults(manager.transcriptions().size(), QDateTime::currentMSecsSinceEpoch(),
                       std::move(completion));
}

void RecordingViewModel::pollForLateResults(qsizetype notedCount, qint64 startedMs,
                                            Completion<bool> completion) {
    if (QDateTime::currentMSecsSinceEpoch() - startedMs >= lateResultWaitMs)
        return completion(false);
    if (m_services.recordingManager->transcriptions().size() > notedCount) {
        rebuildTranscriptFromManager();
        return completion(true);
    }
    QTimer::singleShot(lateResultStep, m_context.get(), [this, notedCount, startedMs, completion] {
        pollForLateResults(notedCount, startedMs, completion);
    });
}
