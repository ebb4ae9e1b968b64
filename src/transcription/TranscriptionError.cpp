/*
 * Builds the errors that carry details, words each kind for the user and converts them to the
 * plain Error value. The kind decides which detail is read: the underlying error or the message.
 */
#include "TranscriptionError.h"

TranscriptionError TranscriptionError::networkError(Error underlying) {
    TranscriptionError error(Kind::networkError);
    error.m_underlying = std::move(underlying);
    return error;
}

TranscriptionError TranscriptionError::apiError(QString message) {
    TranscriptionError error(Kind::apiError);
    error.m_message = std::move(message);
    return error;
}

QString TranscriptionError::description() const {
    // There is no default case, so compilers can warn when a new kind has no text.
    switch (m_kind) {
    case Kind::networkError:
        return QStringLiteral("Network error: ") + (m_underlying ? m_underlying->description : QString());
    case Kind::apiError:
        return QStringLiteral("API error: ") + m_message;
    case Kind::apiKeyMissing:
        return QStringLiteral("OpenAI API key is missing");
    case Kind::audioProcessingFailed:
        return QStringLiteral("Failed to process audio file");
    case Kind::modelNotLoaded:
        return QStringLiteral("Whisper model is not loaded");
    case Kind::modelNotDownloaded:
        return QStringLiteral("Whisper model is not downloaded. Please download the model first.");
    case Kind::unknownError:
        return QStringLiteral("An unknown error occurred");
    }
    return {};
}

// The code follows the order of Kind, from networkError as 0 to unknownError as 6, so reordering
// it changes the codes. Of an underlying error only the description survives, within the text.
Error TranscriptionError::toError() const {
    return Error{QStringLiteral("TranscriptionError"), int(m_kind), description()};
}
