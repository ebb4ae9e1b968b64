/*
 * Passes the session's recording commands and questions on to a RecordingManager and keeps no
 * recording state of its own. The callbacks for a start, a stop and a finished recording go
 * through `guarded`, tied to m_context, so they fall silent once this object is destroyed. Muting,
 * chunk closing and the folder path go through the manager's recordingService(), which can be
 * null. The two watch functions hand back a Subscription instead of using that guard.
 */
#include "SessionRecorder.h"

#include "audio/RecordingService.h"
#include "transcription/RecordingManager.h"

#include <QPointer>

namespace {

// Wraps `work` so it does nothing once `context` is gone.
template <class... Args>
std::function<void(Args...)> guarded(QObject* context, std::function<void(Args...)> work) {
    // QPointer turns null when its QObject is destroyed, so testing it at call time is what drops
    // a late answer. An empty `work` is skipped because calling an empty std::function throws.
    return [context = QPointer<QObject>(context), work = std::move(work)](Args... args) {
        if (context && work)
            work(args...);
    };
}

} // namespace

SessionRecorder::SessionRecorder(RecordingManager& manager, std::function<void(const QUrl&)> finished)
    : m_manager(manager) {
    // The manager calls it on the main thread, before the stop's completion.
    m_manager.recordingFinished =
        guarded(&m_context, std::function<void(std::optional<QUrl>)>(
                                [finished = std::move(finished)](std::optional<QUrl> folder) {
                                    if (folder && finished)
                                        finished(*folder);
                                }));
}

SessionRecorder::~SessionRecorder() {
    // The manager is only referenced and can outlive this object, so the handler is taken back.
    // Completions already handed to it stay there and rely on the guard.
    m_manager.recordingFinished = nullptr;
}

std::optional<QString> SessionRecorder::ensureUsableMethod() {
    return m_manager.ensureUsableTranscriptionMethod();
}

void SessionRecorder::start(bool resuming, std::function<void(Result<void>)> done) {
    m_manager.startRecording(resuming, guarded(&m_context, std::move(done)));
}

void SessionRecorder::stop(std::function<void()> done) {
    m_manager.stopRecording(guarded(&m_context, std::move(done)));
}

void SessionRecorder::setMuted(bool muted) {
    // Without a service nothing happens and the value is not stored here, which is why resume() is
    // given the mute state again.
    if (auto* service = m_manager.recordingService())
        service->setMicrophoneMuted(muted);
}

void SessionRecorder::pause() {
    m_manager.pauseRecording();
    closeChunk();
}

void SessionRecorder::resume(bool muted) {
    m_manager.resumeRecording();
    setMuted(muted);
}

void SessionRecorder::closeChunk() {
    if (auto* service = m_manager.recordingService())
        service->finalizeChunk(true);
}

QString SessionRecorder::folder() const {
    const auto* service = m_manager.recordingService();
    return service ? service->recordingFolderURL().toLocalFile() : QString();
}

const QList<TranscriptionResult>& SessionRecorder::results() const {
    return m_manager.transcriptions();
}

qint64 SessionRecorder::nextChunkIndex() const {
    return m_manager.currentChunkIndex();
}

const QSet<QString>& SessionRecorder::recordings() const {
    return m_manager.meetingRecordings();
}

std::optional<Error> SessionRecorder::stopCause() const {
    return m_manager.error();
}

Subscription SessionRecorder::watchRecording(std::function<void(bool)> recording) {
    return m_manager.isRecording.subscribe(std::move(recording));
}

Subscription SessionRecorder::watchResults(std::function<void(const QList<TranscriptionResult>&)> results) {
    return m_manager.transcriptions.subscribe(std::move(results));
}
