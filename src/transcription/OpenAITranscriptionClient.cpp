/*
 * Turns an audio file into a multipart form, posts it to the transcription endpoint and reads the
 * reply as a text or an error. makeUpload does the slow file reading and touches no member, so it
 * can run on any thread before transcribeWithOpenAI sends its result from the main thread. The
 * reply goes to handleOpenAIResponse, which depends on nothing but its argument.
 */
#include "OpenAITranscriptionClient.h"

#include "OpenAIWhisperResponse.h"
#include "TranscriptionTextCleaner.h"

#include "ai/ProviderRequest.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

namespace {

const Log& cloudTranscriptionLog() {
    static const Log instance(QStringLiteral("CombinedTranscriptionService"));
    return instance;
}

// "HTTP <status>: <body>", with "Unknown error" for a body that is empty or not UTF-8.
QString statusMessage(const ProviderReply& reply) {
    // The caller must have checked that there is a status code, as it is dereferenced below. The
    // body is filled in last, so a "%1" inside it stays as it is.
    const QString text =
        reply.body.isEmpty() || !reply.bodyText ? QStringLiteral("Unknown error") : *reply.bodyText;
    return QStringLiteral("HTTP %1: %2").arg(*reply.statusCode).arg(text);
}

} // namespace

OpenAITranscriptionClient::OpenAITranscriptionClient(OpenAIKeySource keySource, QUrl baseURL,
                                                     std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_keySource(std::move(keySource)), m_baseURL(std::move(baseURL)), m_timeout(timeout),
      m_session(new QNetworkAccessManager(this)) {}

OpenAITranscriptionClient::~OpenAITranscriptionClient() = default;

std::optional<OpenAIUpload> OpenAITranscriptionClient::makeUpload(const QUrl& file) {
    QFile audio(file.toLocalFile());
    if (!audio.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = audio.readAll();
    // readAll() has no way to report a failure and may return part of the file, so the error state
    // is checked before the bytes are used.
    if (audio.error() != QFileDevice::NoError)
        return std::nullopt;
    OpenAIUpload upload;
    // A fresh random boundary for each form, so that it will not turn up inside the audio bytes
    // and end the part early.
    upload.boundary = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray boundary = upload.boundary.toUtf8();
    const QByteArray name = QFileInfo(file.toLocalFile()).fileName().toUtf8();
    QByteArray& body = upload.body;
    // The spare 512 bytes are for the boundaries and part headers, to spare a large body from
    // being copied again as it grows.
    body.reserve(content.size() + 512);
    // Each part opens with "--" and the boundary, and an empty line ends its headers. The line
    // breaks must be CRLF, and the last boundary carries a further "--" to close the form.
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"model\"\r\n\r\n";
    body += "whisper-1\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + name + "\"\r\n";
    body += "Content-Type: audio/mpeg\r\n\r\n";
    body += content;
    body += "\r\n";
    body += "--" + boundary + "--\r\n";
    return upload;
}

void OpenAITranscriptionClient::transcribeWithOpenAI(const OpenAIUpload& upload,
                                                     EngineCompletion completion) {
    // Asked for at each upload, so a key changed in between is used from the next one on. Without
    // a key the completion runs before this method returns, as it does for a bad endpoint.
    const auto key = m_keySource.apiKey();
    if (!key || key->isEmpty())
        return completion(TranscriptionError::apiKeyMissing());
    // Trailing slashes go first, so bases ending in "/v1", "/v1/" and "/v1//" all lead to
    // "/v1/audio/transcriptions".
    QString base = m_baseURL.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl endpoint(base + QStringLiteral("/audio/transcriptions"), QUrl::StrictMode);
    // An empty base leaves just the path, which is a valid but relative URL, so both checks are
    // needed.
    if (!endpoint.isValid() || endpoint.isRelative())
        return completion(TranscriptionError::unknownError());

    ProviderRequest::Request request{
        endpoint, "POST", upload.body, {}, key, m_baseURL, ProviderRequest::Limit::idle(m_timeout)};
    // Must name the same boundary the body was built with, or the server cannot split the form.
    request.headers.append(
        qMakePair(QByteArray("Content-Type"), "multipart/form-data; boundary=" + upload.boundary.toUtf8()));
    ProviderRequest::send(*m_session, request, this,
                          [completion = std::move(completion)](const ProviderReply& reply) {
                              completion(handleOpenAIResponse(reply));
                          });
}

// The order of the checks decides the error: a timeout comes first, even if a status had arrived,
// then a missing status, a status other than success, an empty body and an unreadable one.
EngineResult OpenAITranscriptionClient::handleOpenAIResponse(const ProviderReply& reply) {
    if (reply.timedOut) {
        cloudTranscriptionLog().error("The transcription upload timed out");
        return TranscriptionError::networkError(Error{QStringLiteral("QNetworkReply"),
                                                      QNetworkReply::TimeoutError,
                                                      QStringLiteral("The request timed out.")});
    }
    // No status means no HTTP answer to judge: a failed transfer gives its own error, anything
    // else an unknown one. Past this block the status code can be dereferenced.
    if (!reply.statusCode) {
        if (!reply.transferFailed())
            return TranscriptionError::unknownError();
        cloudTranscriptionLog().error("The transcription upload failed: %s", qUtf8Printable(reply.transferError.description));
        return TranscriptionError::networkError(reply.transferError);
    }
    const QByteArray& body = reply.body;
    if (!reply.hasSuccessStatus()) {
        // The log gets the status alone; the body goes to the caller in the error.
        cloudTranscriptionLog().error("The transcription endpoint answered with HTTP %d", *reply.statusCode);
        return TranscriptionError::apiError(statusMessage(reply));
    }
    if (body.isEmpty())
        return TranscriptionError::unknownError();
    const auto response = OpenAIWhisperResponse::decode(body);
    if (!response)
        return TranscriptionError::apiError(QStringLiteral("Failed to parse response: ") +
                                            response.error().description);
    return TranscriptionTextCleaner::cleanTranscriptionText(response.value().text);
}
