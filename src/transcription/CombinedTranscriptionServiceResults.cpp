// What CombinedTranscriptionService does with each engine outcome: errors out,
// blanks dropped, the overlap with the previous text of the source cut off,
// the result stored under its chunk folder and delivered.
#include "CombinedTranscriptionService.h"

#include "TranscriptOverlap.h"

#include "platform/MainThread.h"

#include <algorithm>

namespace {

const QString blankAudio = QStringLiteral("[BLANK_AUDIO]");

} // namespace

void CombinedTranscriptionService::handleResult(const EngineResult& result, const ChunkWork& work,
                                                const QString& source) {
    if (const auto* error = std::get_if<TranscriptionError>(&result)) {
        // A failed snapshot costs nothing: its completion has already let the next one in.
        if (!work.chunk.isEager)
            reportError(*error);
        return;
    }
    const QString trimmed = std::get<QString>(result).trimmed();
    if (trimmed.isEmpty() || trimmed == blankAudio)
        return;
    QString& previous = previousText(source);
    const QString text = TranscriptOverlap::removeOverlap(previous, trimmed);
    if (!work.chunk.isEager) {
        lastTranscribedText = text;
        previous = trimmed;
    }
    if (text.trimmed().isEmpty() || text == blankAudio)
        return;
    const TranscriptionResult transcription{text,   work.chunk.startTime, work.chunk.isPartial, work.index,
                                            source, work.chunk.isEager};
    storeResult(work.folder, transcription);
    MainThread::post([callback = transcriptionCompletedCallback, transcription] {
        if (callback)
            callback(transcription);
    });
}

void CombinedTranscriptionService::handleCombinedResult(const EngineResult& result, const ChunkWork& work) {
    handleResult(result, work, QStringLiteral("combined"));
}

void CombinedTranscriptionService::storeResult(const QUrl& folder, const TranscriptionResult& result) {
    auto& results = m_meetingTranscripts[folder];
    // A final result replaces both kinds of its chunk and source, an eager one only the eager.
    results.removeIf([&result](const TranscriptionResult& stored) {
        return stored.chunkIndex == result.chunkIndex && stored.source == result.source &&
               (stored.isEager || !result.isEager);
    });
    results.append(result);
    std::stable_sort(
        results.begin(), results.end(),
        [](const TranscriptionResult& a, const TranscriptionResult& b) { return a.timestamp < b.timestamp; });
}

QString& CombinedTranscriptionService::previousText(const QString& source) {
    if (source == QLatin1String("mic"))
        return lastTranscribedMicText;
    if (source == QLatin1String("combined"))
        return lastTranscribedCombinedText;
    return lastTranscribedSystemText;
}

void CombinedTranscriptionService::resetPreviousTranscripts() {
    lastTranscribedText.clear();
    lastTranscribedSystemText.clear();
    lastTranscribedMicText.clear();
    lastTranscribedCombinedText.clear();
}
