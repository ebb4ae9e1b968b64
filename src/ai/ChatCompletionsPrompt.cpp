/*
 * Builds the compact JSON body of a chat-completions request, leaving out the optional parts that
 * were not given.
 */
#include "ChatCompletionsPrompt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray ChatCompletionsPrompt::body() const {
    QJsonArray messages;
    // An absent and an empty system prompt are treated alike. When present it goes in ahead of the
    // user message.
    if (systemPrompt && !systemPrompt->isEmpty())
        messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                    {QStringLiteral("content"), *systemPrompt}});
    messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), userPrompt}});
    QJsonObject object{{QStringLiteral("model"), model}, {QStringLiteral("messages"), messages}};
    // Tests whether a limit was given, not its value, so a 0 is sent too; without one the key is
    // missing rather than null.
    if (maxTokens)
        object.insert(QStringLiteral("max_tokens"), *maxTokens);
    if (temperature)
        object.insert(QStringLiteral("temperature"), *temperature);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
