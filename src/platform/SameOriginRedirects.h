#pragma once

class QNetworkReply;
class QNetworkRequest;

// A request that carries a secret (an API key, a token, the user information of
// an address) must never reach another server: a redirect is followed only when
// it keeps the scheme, host and port. Qt ends a reply whose redirect is refused
// with QNetworkReply::InsecureRedirectError; callers report it as a connection
// failure, since the server they were told to use did not answer the request.
namespace SameOriginRedirects {

// Limits the request's redirects to its own origin. Call before sending.
void apply(QNetworkRequest& request);

// Whether the finished reply stopped at a redirect to another origin.
bool refused(const QNetworkReply& reply);

} // namespace SameOriginRedirects
