#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One chat-completions question: an optional system message and a user
// message, for the model named, with the optional limits. A plain value.
struct ChatCompletionsPrompt {
    QString model;
    // Sent as a system message when it is not empty.
    std::optional<QString> systemPrompt;
    QString userPrompt;
    std::optional<int> maxTokens;
    std::optional<double> temperature;

    // The JSON request body: "model", "messages", and "max_tokens" and
    // "temperature" where given.
    QByteArray body() const;
};
