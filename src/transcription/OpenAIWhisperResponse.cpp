/*
 * Reads the transcription endpoint's JSON answer into a struct, with a separate error for each way
 * it can be malformed.
 */
#include "OpenAIWhisperResponse.h"

#include <QJsonDocument>
#include <QJsonObject>

Result<OpenAIWhisperResponse> OpenAIWhisperResponse::decode(const QByteArray& body) {
    const auto failure = [](const QString& description) {
        return Error{QStringLiteral("OpenAIWhisperResponse"), 1, description};
    };
    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(body, &parseError);
    // Valid JSON is not enough: an array such as [] parses but is refused here.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return failure(QStringLiteral("The answer is not a JSON object."));
    const auto text = document.object().value(QStringLiteral("text"));
    // A missing key is told apart from a wrong type: {} fails here, while {"text": null} fails at
    // the next check. An empty string passes as an empty text.
    if (text.isUndefined())
        return failure(QStringLiteral("The answer has no \"text\"."));
    if (!text.isString())
        return failure(QStringLiteral("The answer's \"text\" is not a string."));
    return OpenAIWhisperResponse{text.toString()};
}
