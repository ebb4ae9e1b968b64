#include "ProviderRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace ProviderRequest {

void send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
          const QByteArray& body, std::chrono::milliseconds idleTimeout, QObject* context, Handler handler) {
    QNetworkReply* reply = manager.sendCustomRequest(request, verb, body);
    auto* idleTimer = new QTimer(reply);
    idleTimer->setSingleShot(true);
    idleTimer->setInterval(idleTimeout);
    auto timedOut = std::make_shared<bool>(false);
    QObject::connect(idleTimer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    const auto stillMoving = [idleTimer] { idleTimer->start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, idleTimer, stillMoving);
    QObject::connect(reply, &QNetworkReply::downloadProgress, idleTimer, stillMoving);
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, idleTimer, timedOut, handler = std::move(handler)] {
                         idleTimer->stop();
                         reply->deleteLater();
                         handler(*reply, *timedOut);
                     });
    // The owner is gone: nobody wants the answer any more.
    QObject::connect(context, &QObject::destroyed, reply, [reply] {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    });
    idleTimer->start();
}

} // namespace ProviderRequest
