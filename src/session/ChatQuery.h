#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// One chat-completions question with its instructions, as both chat providers
// receive it: a system message and a user message, 500 tokens at most,
// temperature 0.7.
struct ChatQuery {
    QString model;
    QString systemPrompt;
    QString userMessage;

    static constexpr int maxTokens = 500;
    static constexpr double temperature = 0.7;

    QByteArray body() const;
    // "chat/completions" under the provider's API base address.
    static QUrl endpoint(const QUrl& baseURL);
};
