#pragma once

#include "ai/ChatCompletionsPrompt.h"

#include <QString>

// One chat-completions question with its instructions, as both chat providers
// receive it: a system message and a user message, 500 tokens at most,
// temperature 0.7.
struct ChatQuery {
    QString model;
    QString systemPrompt;
    QString userMessage;

    static constexpr int maxTokens = 500;
    static constexpr double temperature = 0.7;

    ChatCompletionsPrompt prompt() const {
        return {model, systemPrompt, userMessage, maxTokens, temperature};
    }
};
