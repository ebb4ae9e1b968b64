#include "ProviderRequest.h"

#include "ProviderRedaction.h"
#include "SummaryProviderConfiguration.h"

#include "platform/SameOriginRedirects.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace ProviderRequest {

namespace {

const QString refusedRedirect =
    QStringLiteral("The server redirected to another server; the request was not sent there.");

std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> errorMessage(const QByteArray& body) {
    const auto message = QJsonDocument::fromJson(body)
                             .object()
                             .value(QLatin1String("error"))
                             .toObject()
                             .value(QLatin1String("message"));
    if (message.isString())
        return message.toString();
    const auto text = utf8Text(body);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

ProviderReply read(QNetworkReply& reply, bool timedOut, const SummaryProviderConfiguration& secrets) {
    ProviderReply result;
    result.timedOut = timedOut || reply.error() == QNetworkReply::TimeoutError;
    result.transferError.code = reply.error();
    if (SameOriginRedirects::refused(reply)) {
        result.transferError.description = refusedRedirect;
        return result;
    }
    if (reply.error() != QNetworkReply::NoError)
        result.transferError.description = ProviderRedaction::redacted(reply.errorString(), secrets);
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        result.statusCode = status.toInt();
    result.body = reply.readAll();
    if (result.statusCode && !result.hasSuccessStatus()) {
        if (const auto message = errorMessage(result.body))
            result.serverMessage = ProviderRedaction::redacted(*message, secrets);
        if (const auto text = utf8Text(result.body))
            result.bodyText = ProviderRedaction::redacted(*text, secrets);
    }
    return result;
}

} // namespace

void send(QNetworkAccessManager& manager, const Request& request, QObject* context, Handler handler) {
    QNetworkRequest networkRequest(request.url);
    const QString key = request.apiKey.value_or(QString()).trimmed();
    if (!key.isEmpty())
        networkRequest.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    SameOriginRedirects::apply(networkRequest);
    const SummaryProviderConfiguration secrets{
        APIProvider::openAI, request.baseURL, std::nullopt, request.apiKey, {}};

    QNetworkReply* reply = manager.sendCustomRequest(networkRequest, request.verb, request.body);
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    limit->setInterval(request.limit.duration);
    auto timedOut = std::make_shared<bool>(false);
    QObject::connect(limit, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    if (request.limit.kind == Limit::Kind::idle) {
        const auto stillMoving = [limit] { limit->start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, limit, stillMoving);
        QObject::connect(reply, &QNetworkReply::downloadProgress, limit, stillMoving);
    }
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, limit, timedOut, secrets, handler = std::move(handler)] {
                         limit->stop();
                         reply->deleteLater();
                         handler(read(*reply, *timedOut, secrets));
                     });
    // The owner is gone: nobody wants the answer any more.
    QObject::connect(context, &QObject::destroyed, reply, [reply] {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    });
    limit->start();
}

} // namespace ProviderRequest
