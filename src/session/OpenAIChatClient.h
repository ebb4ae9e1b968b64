#pragma once

#include "platform/Error.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;
struct ChatQuery;

// A minimal client of OpenAI's chat API, made with one key: sends a query and
// answers with the first choice's text, or nothing when that choice has no
// plain-text content. Its failures carry the domain below.
//
// Main thread only. The completion runs once on the main thread, unless
// `context` is destroyed first.
class OpenAIChatClient {
public:
    static constexpr auto domain = "OpenAIChatClient";
    using Completion = std::function<void(Result<std::optional<QString>>)>;

    OpenAIChatClient(QString apiKey, QUrl baseURL, QNetworkAccessManager& network);

    void chats(const ChatQuery& query, QObject* context, Completion completion);

private:
    QString m_apiKey;
    QUrl m_baseURL;
    QNetworkAccessManager& m_network;
};
