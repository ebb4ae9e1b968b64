#include "ModelDownloadFailure.h"

namespace ModelDownloadFailure {

namespace {

const QString checkConnection = QStringLiteral(" Check the internet connection, then try again.");

int seconds(int ms) {
    return (ms + 999) / 1000;
}

} // namespace

Error make(Code code, const QString& message) {
    return {QStringLiteral("SpeechRecognizers"), code, message};
}

Error networkError(const QString& reason) {
    return make(network, QStringLiteral("The model download failed: network error (%1).").arg(reason) +
                             checkConnection);
}

Error statusError(int status) {
    return make(httpStatus,
                QStringLiteral("The model download failed: the server answered HTTP %1. Try again later.")
                    .arg(status));
}

Error unreachableWithin(int connectTimeoutMs) {
    return make(
        unreachable,
        QStringLiteral("The model download failed: the server could not be reached within %1 seconds.")
                .arg(seconds(connectTimeoutMs)) +
            checkConnection);
}

} // namespace ModelDownloadFailure
