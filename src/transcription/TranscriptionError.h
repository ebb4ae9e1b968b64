#pragma once

#include "platform/Error.h"

#include <QString>

#include <optional>

// The errors of the transcription service; description() is the text the user sees.
class TranscriptionError {
public:
    enum class Kind {
        networkError,
        apiError,
        apiKeyMissing,
        audioProcessingFailed,
        modelNotLoaded,
        modelNotDownloaded,
        unknownError
    };

    static TranscriptionError networkError(Error underlying);
    static TranscriptionError apiError(QString message);
    static TranscriptionError apiKeyMissing() { return TranscriptionError(Kind::apiKeyMissing); }
    static TranscriptionError audioProcessingFailed() {
        return TranscriptionError(Kind::audioProcessingFailed);
    }
    static TranscriptionError modelNotLoaded() { return TranscriptionError(Kind::modelNotLoaded); }
    static TranscriptionError modelNotDownloaded() { return TranscriptionError(Kind::modelNotDownloaded); }
    static TranscriptionError unknownError() { return TranscriptionError(Kind::unknownError); }

    Kind kind() const { return m_kind; }
    // The underlying error of networkError.
    const std::optional<Error>& underlying() const { return m_underlying; }
    // The message of apiError.
    const QString& message() const { return m_message; }

    QString description() const;
    // As a plain error value: domain "TranscriptionError", the case's position as code.
    Error toError() const;

    friend bool operator==(const TranscriptionError&, const TranscriptionError&) = default;

private:
    explicit TranscriptionError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::optional<Error> m_underlying;
    QString m_message;
};
