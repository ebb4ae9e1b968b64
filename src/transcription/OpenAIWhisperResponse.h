#pragma once

#include "platform/Error.h"

#include <QString>

class QByteArray;

// The cloud endpoint's answer; only decoded. Other keys are ignored.
struct OpenAIWhisperResponse {
    QString text;

    // Fails when the body is not a JSON object with a string under "text".
    static Result<OpenAIWhisperResponse> decode(const QByteArray& body);
};
