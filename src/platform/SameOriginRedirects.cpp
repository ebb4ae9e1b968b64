/*
 * Sets the redirect policy on a request before it is sent and recognises a refused redirect by the
 * reply's error code.
 */
#include "SameOriginRedirects.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace SameOriginRedirects {

void apply(QNetworkRequest& request) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
}

bool refused(const QNetworkReply& reply) {
    return reply.error() == QNetworkReply::InsecureRedirectError;
}

} // namespace SameOriginRedirects
