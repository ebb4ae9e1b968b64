#pragma once

#include "platform/Error.h"
#include "platform/Subscription.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class RecordingManager;
struct TranscriptionResult;

// The meeting session's side of the recording manager: starts and stops its
// recordings, keeps the microphone as muted as the user set it, closes the
// running chunk where the session needs it transcribed (a pause, the stop),
// and tells where the recording is written and which chunk comes next.
//
// Main thread only. Completions and the folder reports are dropped once the
// recorder is gone.
class SessionRecorder {
public:
    // `finished` hears the folder of every recording that stopped with one.
    SessionRecorder(RecordingManager& manager, std::function<void(const QUrl&)> finished);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Switches an OpenAI method without a valid key to a local one; the notice says so.
    std::optional<QString> ensureUsableMethod();
    // Starts a recording; a resumed one goes on with the chunks and results the
    // manager holds.
    void start(bool resuming, std::function<void(Result<void>)> done);
    // The manager stops on the spot; `done` runs before this returns.
    void stop(std::function<void()> done);
    void setMuted(bool muted);
    // Holds the recording and closes its running chunk, so what was said so far
    // is transcribed during the pause.
    void pause();
    void resume(bool muted);
    // Closes the chunk a stop left open.
    void closeChunk();

    // The running (or last) recording's folder; empty before the first.
    QString folder() const;
    const QList<TranscriptionResult>& results() const;
    // The index the next final chunk takes.
    qint64 nextChunkIndex() const;
    // The folders of the recordings whose results results() takes.
    const QSet<QString>& recordings() const;
    // Why the last recording ended on its own, when it did.
    std::optional<Error> stopCause() const;

    [[nodiscard]] Subscription watchRecording(std::function<void(bool)> recording);
    [[nodiscard]] Subscription watchResults(std::function<void(const QList<TranscriptionResult>&)> results);

private:
    RecordingManager& m_manager;
    QObject m_context;
};
