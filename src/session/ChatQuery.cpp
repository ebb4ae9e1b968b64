/*
 * Turns a chat question into the compact JSON body of a chat-completions request, and derives the
 * address that request goes to from a provider's base URL.
 */
#include "ChatQuery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray ChatQuery::body() const {
    const QJsonArray messages{
        QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                    {QStringLiteral("content"), systemPrompt}},
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                    {QStringLiteral("content"), userMessage}},
    };
    const QJsonObject object{{QStringLiteral("model"), model},
                             {QStringLiteral("messages"), messages},
                             {QStringLiteral("max_tokens"), maxTokens},
                             {QStringLiteral("temperature"), temperature}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QUrl ChatQuery::endpoint(const QUrl& baseURL) {
    QUrl url = baseURL;
    QString path = url.path();
    // Every trailing slash goes first, so the paths /v1, /v1/ and /v1// all end as
    // /v1/chat/completions; an empty path gives /chat/completions.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/chat/completions"));
    return url;
}
