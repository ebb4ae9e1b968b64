/*
 * Checks a model ID against the list of models that OpenRouter serves. validateOpenRouterModel()
 * turns the result of fetchOpenRouterCatalog() into a message for the user; the fetch answers from
 * a catalog kept in memory while that is fresh, and otherwise sends a request whose body goes
 * through decodeModels(), or refusalMessage() when the server declines. Failures travel as Error
 * values whose domain tells who reported them. The context object given by the caller bounds the
 * request: when it is destroyed, the request is aborted and its completion is not called.
 */
#include "OpenRouterModelCatalog.h"

#include "HeaderValues.h"

#include "platform/MainThread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

// A catalog fetched 299 seconds ago is still used; at 300 seconds it is fetched again.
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

// The domain is compared as well, since a code has a meaning only within its domain. Other network
// failures, such as an unknown host or the timeout below, do not count as offline and are shown
// with their own description.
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
    // value() returns Undefined for a key that is not there, which isAbsent() treats like an
    // explicit null.
    const auto value = object.value(key);
    if (isAbsent(value))
        return std::optional<QString>();
    if (!value.isString())
        return std::nullopt;
    return std::optional(value.toString());
}

} // namespace

// The message is used for requestFailed alone; the other codes have fixed texts and ignore it.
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
    // An ID that is not listed and a catalog that could not be fetched both give an invalid
    // result; only the message tells them apart.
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
    // Answers known without a request are posted instead of being delivered inside the call, so
    // the caller sees the same order of events as with a real request.
    const auto finishLater = [context, completion](Result<QSet<QString>> result) {
        MainThread::post(context, [completion, result] { completion(result); });
    };
    // An empty catalog is never reused, so after an empty but well-formed list the next call asks
    // again.
    if (m_fetchedAt && m_options.clock() - *m_fetchedAt < cacheLifetime && !m_catalog.isEmpty())
        return finishLater(m_catalog);

    // setPath() replaces any path the origin has; only its scheme, host and port matter.
    QUrl url = m_options.origin;
    url.setPath(QStringLiteral("/api/v1/models"));
    if (!url.isValid() || url.host().isEmpty())
        return finishLater(error(invalidRequest));
    // A key with a line break in it would add headers of its own making.
    if (HeaderValues::hasControlCharacters(key))
        return finishLater(error(invalidAPIKey));

    QNetworkRequest request(url);
    // The key must not follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    // The site's address and name are optional extras: one with control characters is left out and
    // the request still goes, whereas such a key ends it above.
    if (!HeaderValues::hasControlCharacters(siteUrl))
        request.setRawHeader("HTTP-Referer", siteUrl.toUtf8());
    if (!HeaderValues::hasControlCharacters(siteName))
        request.setRawHeader("X-Title", siteName.toUtf8());

    QNetworkReply* reply = m_network->get(request);
    // A child of the reply, so the timer goes away with it and cannot fire for a deleted reply.
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->start(m_options.timeout);
    // abort() makes the reply finish with a cancellation error; this flag lets the finished
    // handler report a timeout instead. It has to be set before abort(), which can emit finished()
    // before it returns.
    auto timedOut = std::make_shared<bool>(false);
    connect(idle, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // Each sign of progress restarts the interval, so the timeout limits the silence between
    // pieces of data and not the whole download.
    connect(reply, &QNetworkReply::downloadProgress, idle, [idle] { idle->start(); });

    const QPointer<QObject> guard(context);
    const auto finished = connect(reply, &QNetworkReply::finished, this, [this, reply, timedOut, guard, completion] {
        reply->deleteLater();
        if (!guard)
            return;
        if (*timedOut)
            return completion(Error{networkDomain, QNetworkReply::TimeoutError,
                                    QStringLiteral("The request timed out.")});
        // The HTTP status is looked at before reply->error(), because Qt also reports statuses
        // such as 404 as errors, and the explanation in the server's body would be lost. Without a
        // status, no HTTP answer arrived.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            const int code = status.toInt();
            if (code == 401)
                return completion(error(invalidAPIKey));
            if (code < 200 || code > 299)
                return completion(error(requestFailed, refusalMessage(code, reply->readAll())));
            // A 2xx status can still come with an error, for example when the connection breaks
            // during the body; that case falls through to the network error at the end and the
            // partial body is not decoded.
            if (reply->error() == QNetworkReply::NoError) {
                auto catalog = decodeModels(reply->readAll());
                // Only a body that decodes fully replaces the kept catalog and restarts its
                // lifetime.
                if (catalog) {
                    m_catalog = catalog.value();
                    m_fetchedAt = m_options.clock();
                }
                return completion(catalog);
            }
        }
        if (reply->error() == QNetworkReply::NoError)
            return completion(error(invalidResponse));
        completion(Error{networkDomain, reply->error(), reply->errorString()});
    });
    if (context)
        connect(context, &QObject::destroyed, reply, [reply, finished] {
            // Disconnected first, since abort() would otherwise run the finished handler. That
            // handler also does the deleteLater(), so it is done here in its place.
            QObject::disconnect(finished);
            reply->abort();
            reply->deleteLater();
        });
}

// Strict: one entry of the wrong shape fails the whole list. Both names of a model are collected,
// so an entry with id "a/b" and canonical_slug "a/b-001" adds two strings and either passes
// validation. The id is required, the slug may be absent or null. An empty array gives an empty
// catalog, not an error.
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

// Picks the most specific text available: error.message, then the top-level message, then the
// status line. For status 429, {"error":{"message":"Slow down"}} gives "Slow down", while
// {"error":"Slow down"} gives the status line because error is not an object.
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
    // When error is absent, toObject() gives an empty object, so the lookup finds no message and
    // the top-level one gets its turn.
    const auto detailMessage = optionalString(detail.toObject(), QStringLiteral("message"));
    const auto message = optionalString(object, QStringLiteral("message"));
    // A field of the wrong type spoils the whole body, as it would for a strict decoder.
    if (!detailMessage || !message)
        return statusText;
    return detailMessage->value_or(message->value_or(statusText));
}
