#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What came of one exchange with a provider, read the same way for every
// client: the HTTP answer when there was one, or how the exchange failed. The
// key and the address's user information never appear in its texts. A plain
// value.
struct ProviderReply {
    // The request's limit passed first.
    bool timedOut = false;
    // The HTTP status; absent when no answer was taken, also when a redirect to
    // another server was refused (that status answered nothing that was asked).
    std::optional<int> statusCode;
    // The answer's body as far as it arrived; empty without an answer.
    QByteArray body;
    // How the transfer failed: domain "QNetworkReply", Qt's code (0 when it did
    // not fail) and its description.
    Error transferError{QStringLiteral("QNetworkReply"), 0, {}};
    // For an answer outside 2xx: the "error.message" text of a JSON body, else the
    // body as UTF-8 text, trimmed; nothing for an empty or non-UTF-8 body.
    std::optional<QString> serverMessage;
    // For an answer outside 2xx: the body as UTF-8 text; nothing when it is not UTF-8.
    std::optional<QString> bodyText;

    bool hasSuccessStatus() const { return statusCode && *statusCode >= 200 && *statusCode <= 299; }
    bool transferFailed() const { return transferError.code != 0; }
    // No server answered: it could not be reached, the connection broke, or a
    // redirect to another server was refused.
    bool isConnectionFailure() const;
    // A connection failure before any server was reached: the host name did
    // not resolve or the network is down. Nothing about the server is known then.
    bool isNetworkFailure() const;
};
