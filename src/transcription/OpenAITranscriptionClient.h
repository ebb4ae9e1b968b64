#pragma once

#include "EngineResult.h"
#include "OpenAIKeySource.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
struct ProviderReply;

// The multipart form for one audio file, made off the main thread.
struct OpenAIUpload {
    QString boundary;
    QByteArray body;
};

// Uploads audio files to the OpenAI transcription endpoint ("whisper-1").
// Lives on the main thread; several uploads may run at once.
class OpenAITranscriptionClient : public QObject {
    Q_OBJECT
public:
    OpenAITranscriptionClient(OpenAIKeySource keySource, QUrl baseURL, std::chrono::milliseconds timeout,
                              QObject* parent = nullptr);
    ~OpenAITranscriptionClient() override;

    // Any thread: reads the whole file into the form; nothing when it cannot be read.
    static std::optional<OpenAIUpload> makeUpload(const QUrl& file);

    // Main thread: sends the form with the key the key source holds now. The
    // completion runs exactly once, on the main thread, unless the client is
    // destroyed first. A redirect to another server is not followed: the key
    // stays with the server asked.
    void transcribeWithOpenAI(const OpenAIUpload& upload, EngineCompletion completion);

    // The text of a finished exchange, cleaned, or the error it amounts to. The
    // HTTP status counts before the transfer's failure.
    static EngineResult handleOpenAIResponse(const ProviderReply& reply);

private:
    OpenAIKeySource m_keySource;
    QUrl m_baseURL;
    std::chrono::milliseconds m_timeout;
    QNetworkAccessManager* m_session;
};
