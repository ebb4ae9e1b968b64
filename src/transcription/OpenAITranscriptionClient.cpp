#include "OpenAITranscriptionClient.h"

#include "OpenAIWhisperResponse.h"
#include "TranscriptionTextCleaner.h"

#include "ai/ProviderRedaction.h"
#include "ai/ProviderRequest.h"
#include "ai/SummaryProviderConfiguration.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUuid>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("CombinedTranscriptionService"));
    return instance;
}

QString redactedKey(const QString& text, const QString& key) {
    SummaryProviderConfiguration configuration;
    configuration.apiKey = key;
    return ProviderRedaction::redacted(text, configuration);
}

// "HTTP <status>: <body>", with "Unknown error" for a body that is empty or not UTF-8.
QString statusMessage(int status, const QByteArray& body, const QString& key) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (body.isEmpty() || decoder.hasError())
        text = QStringLiteral("Unknown error");
    return QStringLiteral("HTTP %1: %2").arg(status).arg(redactedKey(text, key));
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
    if (audio.error() != QFileDevice::NoError)
        return std::nullopt;
    OpenAIUpload upload;
    upload.boundary = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray boundary = upload.boundary.toUtf8();
    const QByteArray name = QFileInfo(file.toLocalFile()).fileName().toUtf8();
    QByteArray& body = upload.body;
    body.reserve(content.size() + 512);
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
    const auto key = m_keySource.apiKey();
    if (!key || key->isEmpty())
        return completion(TranscriptionError::apiKeyMissing());
    QString base = m_baseURL.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl endpoint(base + QStringLiteral("/audio/transcriptions"), QUrl::StrictMode);
    if (!endpoint.isValid() || endpoint.isRelative())
        return completion(TranscriptionError::unknownError());

    QNetworkRequest request(endpoint);
    request.setRawHeader("Authorization", "Bearer " + key->toUtf8());
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + upload.boundary.toUtf8());
    ProviderRequest::send(
        *m_session, request, "POST", upload.body, m_timeout, this,
        [key = *key, completion = std::move(completion)](QNetworkReply& reply, bool timedOut) {
            completion(handleOpenAIResponse(reply, timedOut, key));
        });
}

EngineResult OpenAITranscriptionClient::handleOpenAIResponse(QNetworkReply& reply, bool timedOut,
                                                             const QString& key) {
    if (timedOut) {
        log().error("The transcription upload timed out");
        return TranscriptionError::networkError(Error{QStringLiteral("QNetworkReply"),
                                                      QNetworkReply::TimeoutError,
                                                      QStringLiteral("The request timed out.")});
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply.error() == QNetworkReply::NoError)
            return TranscriptionError::unknownError();
        const QString description = redactedKey(reply.errorString(), key);
        log().error("The transcription upload failed: %s", qUtf8Printable(description));
        return TranscriptionError::networkError(
            Error{QStringLiteral("QNetworkReply"), reply.error(), description});
    }
    const int statusCode = status.toInt();
    const QByteArray body = reply.readAll();
    if (statusCode < 200 || statusCode > 299) {
        log().error("The transcription endpoint answered with HTTP %d", statusCode);
        return TranscriptionError::apiError(statusMessage(statusCode, body, key));
    }
    if (body.isEmpty())
        return TranscriptionError::unknownError();
    const auto response = OpenAIWhisperResponse::decode(body);
    if (!response)
        return TranscriptionError::apiError(QStringLiteral("Failed to parse response: ") +
                                            response.error().description);
    return TranscriptionTextCleaner::cleanTranscriptionText(response.value().text);
}
