#include "OpenRouterModelCatalog.h"

#include "HeaderValues.h"
#include "ProviderRequest.h"

#include "platform/MainThread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

constexpr auto cacheLifetime = std::chrono::seconds(300);
const QString networkDomain = QStringLiteral("QNetworkReply");

// The decoding failures, worded like the platform's decoder.
Error unreadable() {
    return {QStringLiteral("DecodingError"), 1,
            QStringLiteral("The data couldn't be read because it isn't in the correct format.")};
}

Error missing() {
    return {QStringLiteral("DecodingError"), 2, QStringLiteral("The data couldn't be read because it is missing.")};
}

bool isOffline(const Error& error) {
    return error.domain == networkDomain && (error.code == QNetworkReply::NetworkSessionFailedError ||
                                             error.code == QNetworkReply::TemporaryNetworkFailureError);
}

bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// The optional string under `key`: nothing inside when absent or null; nothing
// at all when the value has another type.
std::optional<std::optional<QString>> optionalString(const QJsonObject& object, const QString& key) {
    const auto value = object.value(key);
    if (isAbsent(value))
        return std::optional<QString>();
    if (!value.isString())
        return std::nullopt;
    return std::optional(value.toString());
}

} // namespace

Error OpenRouterModelCatalog::error(ErrorCode code, const QString& message) {
    switch (code) {
    case requestFailed:
        return {errorDomain, code, message};
    case invalidRequest:
        return {errorDomain, code, QStringLiteral("Could not create the API request.")};
    case invalidResponse:
        return {errorDomain, code, QStringLiteral("OpenRouter returned an invalid response.")};
    case invalidAPIKey:
        break;
    }
    return {errorDomain, invalidAPIKey, QStringLiteral("Enter a valid OpenRouter API key to validate model IDs.")};
}

OpenRouterModelCatalog::OpenRouterModelCatalog(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this)) {}

OpenRouterModelCatalog::~OpenRouterModelCatalog() = default;

void OpenRouterModelCatalog::validateOpenRouterModel(const QString& modelId, const QString& key,
                                                     const QString& siteUrl, const QString& siteName,
                                                     QObject* context, std::function<void(Validation)> completion) {
    fetchOpenRouterCatalog(key, siteUrl, siteName, context, [modelId, completion](Result<QSet<QString>> catalog) {
        if (catalog)
            return completion(catalog.value().contains(modelId)
                                  ? Validation{true, QStringLiteral("Model ID is valid.")}
                                  : Validation{false, QStringLiteral("Model ID not found on OpenRouter.")});
        if (isOffline(catalog.error()))
            return completion({false, QStringLiteral("Connect to the internet to validate model IDs.")});
        completion({false, QStringLiteral("Error: ") + catalog.error().description});
    });
}

void OpenRouterModelCatalog::fetchOpenRouterCatalog(const QString& key, const QString& siteUrl,
                                                    const QString& siteName, QObject* context,
                                                    std::function<void(Result<QSet<QString>>)> completion) {
    const auto finishLater = [context, completion](Result<QSet<QString>> result) {
        MainThread::post(context, [completion, result] { completion(result); });
    };
    if (m_fetchedAt && m_options.clock() - *m_fetchedAt < cacheLifetime && !m_catalog.isEmpty())
        return finishLater(m_catalog);

    QUrl url = m_options.origin;
    url.setPath(QStringLiteral("/api/v1/models"));
    if (!url.isValid() || url.host().isEmpty())
        return finishLater(error(invalidRequest));
    // A key with a line break in it would add headers of its own making.
    if (HeaderValues::hasControlCharacters(key))
        return finishLater(error(invalidAPIKey));

    // Without a context nobody could be told the outcome.
    if (!context)
        return;

    ProviderRequest::Request request;
    request.url = url;
    request.verb = "GET";
    request.apiKey = key;
    if (!HeaderValues::hasControlCharacters(siteUrl))
        request.headers.append({"HTTP-Referer", siteUrl.toUtf8()});
    if (!HeaderValues::hasControlCharacters(siteName))
        request.headers.append({"X-Title", siteName.toUtf8()});
    request.limit = ProviderRequest::Limit::idle(m_options.timeout);

    ProviderRequest::send(*m_network, request, context,
                          [self = QPointer<OpenRouterModelCatalog>(this), completion](const ProviderReply& reply) {
                              if (!self)
                                  return;
                              completion(self->readCatalog(reply));
                          });
}

Result<QSet<QString>> OpenRouterModelCatalog::readCatalog(const ProviderReply& reply) {
    if (reply.timedOut)
        return Error{networkDomain, QNetworkReply::TimeoutError, QStringLiteral("The request timed out.")};
    if (reply.statusCode) {
        const int code = *reply.statusCode;
        if (code == 401)
            return error(invalidAPIKey);
        if (!reply.hasSuccessStatus())
            return error(requestFailed, refusalMessage(code, reply.body));
        if (!reply.transferFailed()) {
            auto catalog = decodeModels(reply.body);
            if (catalog) {
                m_catalog = catalog.value();
                m_fetchedAt = m_options.clock();
            }
            return catalog;
        }
    }
    if (!reply.transferFailed())
        return error(invalidResponse);
    return reply.transferError;
}

Result<QSet<QString>> OpenRouterModelCatalog::decodeModels(const QByteArray& body) {
    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return unreadable();
    const auto data = document.object().value(QLatin1String("data"));
    if (isAbsent(data))
        return missing();
    if (!data.isArray())
        return unreadable();
    QSet<QString> catalog;
    for (const auto& entry : data.toArray()) {
        if (!entry.isObject())
            return unreadable();
        const auto model = entry.toObject();
        const auto id = model.value(QLatin1String("id"));
        if (isAbsent(id))
            return missing();
        if (!id.isString())
            return unreadable();
        catalog.insert(id.toString());
        const auto slug = model.value(QLatin1String("canonical_slug"));
        if (slug.isString())
            catalog.insert(slug.toString());
        else if (!isAbsent(slug))
            return unreadable();
    }
    return catalog;
}

QString OpenRouterModelCatalog::refusalMessage(int status, const QByteArray& body) {
    const QString statusText = QStringLiteral("OpenRouter rejected the request with HTTP %1.").arg(status);
    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return statusText;
    const auto object = document.object();
    const auto detail = object.value(QLatin1String("error"));
    if (!isAbsent(detail) && !detail.isObject())
        return statusText;
    const auto detailMessage = optionalString(detail.toObject(), QStringLiteral("message"));
    const auto message = optionalString(object, QStringLiteral("message"));
    // A field of the wrong type spoils the whole body, as it would for a strict decoder.
    if (!detailMessage || !message)
        return statusText;
    return detailMessage->value_or(message->value_or(statusText));
}
