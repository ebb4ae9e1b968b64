/*
 * Turns an endpoint, a prompt and a limit into one HTTP request and hands it to
 * ProviderRequest::send. complete() is send() with the verb, address and body of a chat question
 * filled in. Requests from both go out through one network manager, a child of the client that
 * ends with it.
 */
#include "ChatCompletionsClient.h"

#include "ChatCompletionsPrompt.h"
#include "SummaryProviderConfiguration.h"

#include <QNetworkAccessManager>

ChatCompletionsClient::ChatCompletionsClient(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

ChatCompletionsClient::~ChatCompletionsClient() = default;

void ChatCompletionsClient::complete(const SummaryProviderConfiguration& endpoint,
                                     const ChatCompletionsPrompt& prompt, ProviderRequest::Limit limit,
                                     QObject* context, ProviderRequest::Handler handler) {
    send(endpoint, "POST", endpointURL(endpoint.baseURL.value_or(QUrl()), QStringLiteral("chat/completions")),
         prompt.body(), limit, context, std::move(handler));
}

void ChatCompletionsClient::send(const SummaryProviderConfiguration& endpoint, const QByteArray& verb,
                                 const QUrl& url, const QByteArray& json, ProviderRequest::Limit limit,
                                 QObject* context, ProviderRequest::Handler handler) {
    // The empty braces are the header list, filled below; the key travels in its own field, apart
    // from the extra headers.
    ProviderRequest::Request request{url, verb, json, {}, endpoint.apiKey, endpoint.baseURL, limit};
    // A header without a value is not sent at all.
    for (auto header = endpoint.extraHeaders.cbegin(); header != endpoint.extraHeaders.cend(); ++header) {
        if (!header.value().isEmpty())
            request.headers.append(qMakePair(header.key().toUtf8(), header.value().toUtf8()));
    }
    // A GET has no body, so it gets no content type.
    if (verb != "GET")
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    ProviderRequest::send(*m_network, request, context, std::move(handler));
}

QUrl ChatCompletionsClient::endpointURL(QUrl baseURL, const QString& component) {
    QString path = baseURL.path();
    // Only a missing slash is added: "/v1" and "/v1/" both give "/v1/chat/completions", and an
    // empty path gives "/chat/completions". Resolving the component as a relative URL would
    // instead replace a last segment such as "v1".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    baseURL.setPath(path + component);
    return baseURL;
}
