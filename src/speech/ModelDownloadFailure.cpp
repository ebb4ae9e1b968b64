/*
 * Turns each way a model download can fail into an Error with a text meant for the user. The
 * functions meet in make(), which puts on the shared domain, and several texts are joined from the
 * same opening and closing phrases. Technical details go to the log and stay out of the text, so a
 * caller passes them in and need not log them again.
 */
#include "ModelDownloadFailure.h"

#include "platform/Log.h"

namespace ModelDownloadFailure {

namespace {

const QString notDownloaded = QStringLiteral("The model could not be downloaded: ");
const QString checkConnection = QStringLiteral(" Check the internet connection, then try again.");

const Log& failureLog() {
    static const Log instance(QStringLiteral("ModelDownload"));
    return instance;
}

// Rounds up, so a timeout under a second is not shown as 0: 1 gives 1, 1500 gives 2 and 30000
// gives 30.
int seconds(int ms) {
    return (ms + 999) / 1000;
}

} // namespace

Error make(Code code, const QString& message) {
    return {QStringLiteral("SpeechRecognizers"), code, message};
}

Error networkError(const QString& reason) {
    failureLog().info("The model download failed: network error (%s)", qUtf8Printable(reason));
    return make(network, notDownloaded + QStringLiteral("the connection to the download server failed.") +
                             checkConnection);
}

Error statusError(int status) {
    failureLog().info("The model download failed: the server answered HTTP %d", status);
    return make(httpStatus, notDownloaded + QStringLiteral("the download server did not send it. Try again later."));
}

Error unreachableWithin(int connectTimeoutMs) {
    return make(unreachable,
                notDownloaded + QStringLiteral("the download server could not be reached within %1 seconds.")
                                    .arg(seconds(connectTimeoutMs)) +
                    checkConnection);
}

Error stalledDownload() {
    return make(stalled, QStringLiteral("Download stalled. Please try again."));
}

// The text is the same whatever `code` is; only the code and the log tell one kind of damage from
// another.
Error arrivedDamaged(Code code, const QString& detail) {
    failureLog().info("The model download failed: %s", qUtf8Printable(detail));
    return make(code, notDownloaded + QStringLiteral("a file arrived incomplete or damaged. Try again."));
}

Error notSaved(const QString& detail) {
    failureLog().error("The model could not be saved: %s", qUtf8Printable(detail));
    return make(disk, QStringLiteral("The model could not be saved on this computer. Check that the disk has free "
                                     "space and your home folder can be written, then try again."));
}

} // namespace ModelDownloadFailure
