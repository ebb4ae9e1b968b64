#pragma once

#include "platform/Error.h"

#include <QByteArray>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QObject;

// One HTTP exchange with a provider. The reply carries its own idle timer, so a
// time-out is told apart from a cancel: `timedOut` is true only when nothing
// moved for `idleTimeout`. The handler runs once on the main thread; when
// `context` is destroyed first the reply is aborted and the handler never runs.
namespace ProviderRequest {

using Handler = std::function<void(QNetworkReply& reply, bool timedOut)>;

void send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
          const QByteArray& body, std::chrono::milliseconds idleTimeout, QObject* context, Handler handler);

} // namespace ProviderRequest
