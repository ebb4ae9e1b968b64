/*
 * Sends one chat query over HTTP and turns the reply into text, nothing, or an error in the
 * client's domain. chats() builds the request and hands it to ProviderRequest; the reply is then
 * tested in a fixed order: timeout, no HTTP status, a status outside 200 to 299, unreadable JSON,
 * and last the first choice's text. The reply handler holds copies of what it needs and does not
 * use the client itself.
 */
#include "OpenAIChatClient.h"

#include "ChatQuery.h"

#include "ai/MeetingSummaryService.h"
#include "ai/ProviderRedaction.h"
#include "ai/ProviderRequest.h"
#include "ai/SummaryProviderConfiguration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace std::chrono_literals;

namespace {

// The code comes from one of three ranges: a QNetworkReply error, an HTTP status or a JSON parse
// error. The number alone doesn't tell which.
Error clientError(int code, const QString& description) {
    return Error{QString::fromLatin1(OpenAIChatClient::domain), code, description};
}

std::optional<QString> firstChoiceText(const QJsonDocument& document) {
    // Qt's JSON getters give empty values for a missing key or a wrong type, so a reply of another
    // shape ends as an empty list here and needs no checks on the way.
    const auto choices = document.object().value(QLatin1String("choices")).toArray();
    if (choices.isEmpty())
        return std::nullopt;
    const auto content =
        choices.first().toObject().value(QLatin1String("message")).toObject().value(QLatin1String("content"));
    // Tested apart because toString() would turn a null content into an empty string, and the
    // caller could no longer tell "no text" from "empty text".
    if (!content.isString())
        return std::nullopt;
    return content.toString();
}

} // namespace

OpenAIChatClient::OpenAIChatClient(QString apiKey, QUrl baseURL, QNetworkAccessManager& network)
    : m_apiKey(std::move(apiKey)), m_baseURL(std::move(baseURL)), m_network(network) {}

void OpenAIChatClient::chats(const ChatQuery& query, QObject* context, Completion completion) {
    QNetworkRequest request(ChatQuery::endpoint(m_baseURL));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", "Bearer " + m_apiKey.toUtf8());
    // Used only to keep the key out of error texts.
    const SummaryProviderConfiguration redaction{APIProvider::openAI, m_baseURL, std::nullopt, m_apiKey, {}};
    ProviderRequest::send(
        m_network, request, "POST", query.body(), 60s, context,
        [redaction, completion = std::move(completion)](QNetworkReply& reply, bool timedOut) {
            if (timedOut)
                return completion(
                    clientError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out.")));
            const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // No status means that no HTTP answer arrived, so only the network error can say why.
            if (!status.isValid())
                return completion(
                    clientError(reply.error(), ProviderRedaction::redacted(reply.errorString(), redaction)));
            const QByteArray body = reply.readAll();
            const int statusCode = status.toInt();
            // Tested by status and not by reply.error(), so that the provider's own message in the
            // body is used. A 503 whose body has no such message reads "HTTP status 503".
            if (statusCode < 200 || statusCode > 299) {
                const auto message = MeetingSummaryService::extractErrorMessage(body);
                return completion(
                    clientError(statusCode, message ? ProviderRedaction::redacted(*message, redaction)
                                                    : QStringLiteral("HTTP status %1").arg(statusCode)));
            }
            QJsonParseError parseError;
            const auto document = QJsonDocument::fromJson(body, &parseError);
            if (parseError.error != QJsonParseError::NoError)
                return completion(clientError(parseError.error, parseError.errorString()));
            // A well-formed reply without usable text is a success holding nothing, not an error.
            completion(firstChoiceText(document));
        });
}
