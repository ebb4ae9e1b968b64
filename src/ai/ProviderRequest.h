#pragma once

#include "ProviderReply.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

// One HTTP exchange with a provider, carrying a secret: the key goes out as a
// bearer token, redirects are followed only within the request's own origin,
// the limit is the request's own (so a time-out is told apart from a cancel),
// and the outcome is read into a ProviderReply with every secret hidden. The
// handler runs once on the main thread; when `context` is destroyed first the
// exchange is aborted and the handler never runs. Main thread only.
namespace ProviderRequest {

struct Limit {
    enum class Kind {
        idle,  // ends the exchange when nothing moved for the duration
        total, // ends it when the duration has passed since the send, however steady the answer
    };
    Kind kind;
    std::chrono::milliseconds duration;

    static Limit idle(std::chrono::milliseconds duration) { return {Kind::idle, duration}; }
    static Limit total(std::chrono::milliseconds duration) { return {Kind::total, duration}; }
};

struct Request {
    QUrl url;
    QByteArray verb = "POST";
    QByteArray body;
    // Set as they are, in this order.
    QList<QPair<QByteArray, QByteArray>> headers;
    // Sent trimmed as "Authorization: Bearer …"; a blank key sends no header.
    std::optional<QString> apiKey;
    // The provider's base address: its user information is hidden like the key.
    std::optional<QUrl> baseURL;
    Limit limit = Limit::idle(std::chrono::seconds(60));
};

using Handler = std::function<void(const ProviderReply& reply)>;

void send(QNetworkAccessManager& manager, const Request& request, QObject* context, Handler handler);

} // namespace ProviderRequest
