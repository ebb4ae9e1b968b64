#pragma once

#include "ProviderRequest.h"

#include <QObject>

class QNetworkAccessManager;
struct ChatCompletionsPrompt;
struct SummaryProviderConfiguration;

// The one client of the OpenAI-compatible chat-completions APIs (OpenAI,
// OpenRouter, LM Studio, Ollama): notes and titles, model lists, LM Studio's
// model load and the meeting chat all go through it. Per request it takes the
// endpoint (address, key, extra headers) and the limit; ProviderRequest sends
// it, keeping the key and the address's user information to the chosen server
// and out of every text. What a reply means is each caller's to say.
//
// Main thread only. Each handler runs once on the main thread, unless
// `context` is destroyed first: then the request is aborted and it never runs.
class ChatCompletionsClient : public QObject {
    Q_OBJECT
public:
    explicit ChatCompletionsClient(QObject* parent = nullptr);
    ~ChatCompletionsClient() override;

    // POST of the prompt to "chat/completions" under the endpoint's base address.
    void complete(const SummaryProviderConfiguration& endpoint, const ChatCompletionsPrompt& prompt,
                  ProviderRequest::Limit limit, QObject* context, ProviderRequest::Handler handler);
    // A request with a JSON body (none for GET) to `url`, an address of the endpoint's server.
    void send(const SummaryProviderConfiguration& endpoint, const QByteArray& verb, const QUrl& url,
              const QByteArray& json, ProviderRequest::Limit limit, QObject* context,
              ProviderRequest::Handler handler);

    // `component` appended to the base address's path as text, so a base path such as "/v1" is kept.
    static QUrl endpointURL(QUrl baseURL, const QString& component);

private:
    QNetworkAccessManager* m_network;
};
