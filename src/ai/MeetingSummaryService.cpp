#include "MeetingSummaryService.h"

#include "AppleIntelligenceService.h"
#include "MeetingSummaryServiceError.h"
#include "ModelListDecoding.h"
#include "ProviderRedaction.h"
#include "ProviderRequest.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/OnDeviceLanguageModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

using namespace std::chrono_literals;

const Log& log() {
    static const Log instance(QStringLiteral("MeetingSummaryService"));
    return instance;
}

QString displayName(const SummaryProviderConfiguration& configuration) {
    return APIProviders::rawValue(configuration.provider);
}

bool isBlank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

// Appended as text, so a base path such as "/v1" is kept.
QUrl appendingPath(QUrl url, const QString& component) {
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + component);
    return url;
}

std::chrono::seconds generationTimeout(APIProvider provider) {
    return provider == APIProvider::lmStudio || provider == APIProvider::ollama ? 180s : 60s;
}

bool isServerAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

Result<QJsonDocument> parseJSON(const QByteArray& body) {
    QJsonParseError error;
    auto document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return Error{QStringLiteral("QJsonParseError"), error.error, error.errorString()};
    return document;
}

std::optional<QString> joinedTextParts(const QJsonValue& content) {
    if (!content.isArray())
        return std::nullopt;
    QStringList parts;
    for (const auto& part : content.toArray()) {
        if (!part.isObject())
            return std::nullopt;
        const auto text = part.toObject().value(QLatin1String("text"));
        if (text.isString())
            parts.append(text.toString());
    }
    const QString joined = parts.join(QLatin1Char('\n'));
    return joined.isEmpty() ? std::nullopt : std::optional(joined);
}

std::optional<QString> toolCallArguments(const QJsonObject& message) {
    const auto calls = message.value(QLatin1String("tool_calls"));
    if (calls.isArray() && !calls.toArray().isEmpty() && calls.toArray().first().isObject()) {
        const auto arguments =
            calls.toArray().first().toObject().value(QLatin1String("function")).toObject().value(QLatin1String("arguments"));
        if (arguments.isString())
            return arguments.toString();
    }
    const auto functionCall = message.value(QLatin1String("function_call"));
    if (functionCall.isObject()) {
        const auto arguments = functionCall.toObject().value(QLatin1String("arguments"));
        if (arguments.isString())
            return arguments.toString();
    }
    return std::nullopt;
}

Error failedRequest(int statusCode, const QByteArray& body, const SummaryProviderConfiguration& configuration) {
    auto message = MeetingSummaryService::extractErrorMessage(body);
    if (message)
        message = ProviderRedaction::redacted(*message, configuration);
    return MeetingSummaryServiceError::requestFailed(statusCode, message);
}

void failLater(QObject* context, const std::function<void(Error)>& completion, Error error) {
    MainThread::post(context, [completion, error = std::move(error)] { completion(error); });
}

QString withoutThinkBlocks(QString text) {
    static const QRegularExpression thinkBlock(QStringLiteral("<think>.*?</think>\\s*"),
                                               QRegularExpression::DotMatchesEverythingOption |
                                                   QRegularExpression::UseUnicodePropertiesOption);
    return text.remove(thinkBlock).trimmed();
}

} // namespace

const QString MeetingSummaryService::summaryOutputPrompt = QStringLiteral(
    "Generate raw Markdown meeting notes only. Do not wrap the response in ```markdown fences, ``` fences, or any "
    "other code block.");

MeetingSummaryService& MeetingSummaryService::shared() {
    static MeetingSummaryService* instance = new MeetingSummaryService(OnDeviceLanguageModel::systemDefault());
    return *instance;
}

MeetingSummaryService::MeetingSummaryService(OnDeviceLanguageModel& onDeviceModel, double timeoutScale,
                                             QObject* parent)
    : QObject(parent), m_onDeviceModel(onDeviceModel), m_timeoutScale(timeoutScale),
      m_session(new QNetworkAccessManager(this)) {}

MeetingSummaryService::~MeetingSummaryService() = default;

Result<void> MeetingSummaryService::validateConnection(const SummaryProviderConfiguration& configuration) const {
    if (configuration.provider == APIProvider::appleIntelligence) {
        if (const auto message = AppleIntelligenceService::unavailableMessage(m_onDeviceModel))
            return AppleIntelligenceServiceError::unavailable(*message);
        return Result<void>::success();
    }
    // Only an absolute http or https address with a host can be reached; anything
    // else would fail later with a far less helpful text.
    if (!configuration.baseURL || !isServerAddress(*configuration.baseURL))
        return MeetingSummaryServiceError::invalidBaseURL();
    const bool needsKey =
        configuration.provider == APIProvider::openAI || configuration.provider == APIProvider::openRouter;
    if (needsKey && isBlank(configuration.apiKey))
        return MeetingSummaryServiceError::missingAPIKey(displayName(configuration));
    return Result<void>::success();
}

Result<void> MeetingSummaryService::validateForGeneration(const SummaryProviderConfiguration& configuration) const {
    if (auto valid = validateConnection(configuration); !valid)
        return valid;
    if (configuration.provider != APIProvider::appleIntelligence && isBlank(configuration.modelName))
        return MeetingSummaryServiceError::missingModel(displayName(configuration));
    return Result<void>::success();
}

void MeetingSummaryService::applyHeaders(QNetworkRequest& request,
                                         const SummaryProviderConfiguration& configuration) const {
    if (!isBlank(configuration.apiKey))
        request.setRawHeader("Authorization", "Bearer " + configuration.apiKey->trimmed().toUtf8());
    for (auto header = configuration.extraHeaders.cbegin(); header != configuration.extraHeaders.cend(); ++header) {
        if (!header.value().isEmpty())
            request.setRawHeader(header.key().toUtf8(), header.value().toUtf8());
    }
}

void MeetingSummaryService::perform(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body,
                                    std::chrono::seconds timeout, const SummaryProviderConfiguration& configuration,
                                    QObject* context, Completion<QByteArray> completion) {
    const auto idleTimeout = std::chrono::milliseconds(static_cast<qint64>(
        std::chrono::duration<double, std::milli>(timeout).count() * m_timeoutScale));
    ProviderRequest::send(
        *m_session, request, verb, body, idleTimeout, context,
        [configuration, completion = std::move(completion)](QNetworkReply& reply, bool timedOut) {
            const QString provider = displayName(configuration);
            const QString shownBase =
                configuration.baseURL ? ProviderRedaction::shownURL(*configuration.baseURL) : QString();
            if (timedOut || reply.error() == QNetworkReply::TimeoutError) {
                log().error("%s at %s timed out", qUtf8Printable(provider), qUtf8Printable(shownBase));
                return completion(MeetingSummaryServiceError::timedOut(provider));
            }
            // A server error answer also sets Qt's error: the HTTP status comes first.
            // A success status whose transfer then broke is the transfer's failure:
            // its body is cut short.
            const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid()) {
                const int statusCode = status.toInt();
                if (statusCode < 200 || statusCode > 299)
                    return completion(failedRequest(statusCode, reply.readAll(), configuration));
                if (reply.error() == QNetworkReply::NoError)
                    return completion(reply.readAll());
            }
            switch (reply.error()) {
            case QNetworkReply::NoError:
                return completion(MeetingSummaryServiceError::invalidResponse());
            case QNetworkReply::ConnectionRefusedError:
            case QNetworkReply::HostNotFoundError:
            case QNetworkReply::RemoteHostClosedError:
            case QNetworkReply::NetworkSessionFailedError:
            case QNetworkReply::TemporaryNetworkFailureError:
                log().error("Could not connect to %s at %s: %s", qUtf8Printable(provider), qUtf8Printable(shownBase),
                            qUtf8Printable(ProviderRedaction::redacted(reply.errorString(), configuration)));
                return completion(MeetingSummaryServiceError::connectionFailed(provider, shownBase));
            default:
                break;
            }
            const QString description = ProviderRedaction::redacted(reply.errorString(), configuration);
            log().error("Request to %s failed: %s", qUtf8Printable(provider), qUtf8Printable(description));
            completion(Error{QStringLiteral("QNetworkReply"), reply.error(), description});
        });
}

void MeetingSummaryService::generate(const std::optional<QString>& systemPrompt, const QString& userPrompt,
                                     std::optional<int> maxTokens, const SummaryProviderConfiguration& configuration,
                                     QObject* context, Completion<QString> completion) {
    const auto fail = [&](Error error) { failLater(context, completion, std::move(error)); };
    if (auto valid = validateForGeneration(configuration); !valid)
        return fail(valid.error());
    if (!configuration.baseURL || isBlank(configuration.modelName))
        return fail(MeetingSummaryServiceError::invalidBaseURL());

    QNetworkRequest request(appendingPath(*configuration.baseURL, QStringLiteral("chat/completions")));
    applyHeaders(request, configuration);
    request.setRawHeader("Content-Type", "application/json");

    QJsonArray messages;
    if (systemPrompt && !systemPrompt->isEmpty())
        messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                    {QStringLiteral("content"), *systemPrompt}});
    messages.append(
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), userPrompt}});
    QJsonObject body{{QStringLiteral("model"), configuration.modelName->trimmed()},
                     {QStringLiteral("messages"), messages}};
    if (maxTokens)
        body.insert(QStringLiteral("max_tokens"), *maxTokens);

    perform(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact),
            generationTimeout(configuration.provider), configuration, context,
            [completion = std::move(completion)](Result<QByteArray> response) {
                if (!response)
                    return completion(response.error());
                auto text = extractCompletionText(response.value());
                if (!text)
                    return completion(text.error());
                const QString answer = withoutThinkBlocks(text.value());
                if (answer.isEmpty())
                    return completion(MeetingSummaryServiceError::emptyResponse());
                completion(answer);
            });
}

std::optional<QString> MeetingSummaryService::extractErrorMessage(const QByteArray& body) {
    const auto document = QJsonDocument::fromJson(body);
    const auto message = document.object().value(QLatin1String("error")).toObject().value(QLatin1String("message"));
    if (message.isString())
        return message.toString();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(decoder.decode(body)).trimmed();
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

Result<QString> MeetingSummaryService::extractCompletionText(const QByteArray& body) {
    const auto document = parseJSON(body);
    if (!document)
        return document.error();
    const auto choices = document.value().object().value(QLatin1String("choices")).toArray();
    if (choices.isEmpty() || !choices.first().toObject().value(QLatin1String("message")).isObject())
        return MeetingSummaryServiceError::invalidResponse();
    const auto message = choices.first().toObject().value(QLatin1String("message")).toObject();
    const auto content = message.value(QLatin1String("content"));
    if (content.isString())
        return content.toString();
    if (auto joined = joinedTextParts(content))
        return *joined;
    if (auto arguments = toolCallArguments(message))
        return *arguments;
    return MeetingSummaryServiceError::invalidResponse();
}

void MeetingSummaryService::generateTitle(const QString& summary, const SummaryProviderConfiguration& configuration,
                                          QObject* context, Completion<QString> completion) {
    const QString prompt =
        QStringLiteral("Based on the following meeting summary, suggest a concise and descriptive title for the "
                       "meeting (ideally 5-10 words). Output only the suggested title, nothing else. Do not wrap it "
                       "in quotes or code fences.\n\n<meeting_summary>\n") +
        summary + QStringLiteral("\n</meeting_summary>");
    auto cleaned = [completion = std::move(completion)](Result<QString> answer) {
        if (!answer)
            return completion(answer.error());
        completion(answer.value().trimmed().remove(QLatin1Char('"')));
    };
    if (configuration.provider == APIProvider::appleIntelligence)
        return AppleIntelligenceService::generate(std::nullopt, prompt, 30, 0.2, context, std::move(cleaned),
                                                  m_onDeviceModel);
    generate(std::nullopt, prompt, 30, configuration, context, std::move(cleaned));
}

std::optional<QUrl> MeetingSummaryService::lmStudioEndpoint(const QString& path, const QUrl& baseURL) {
    if (!baseURL.isValid())
        return std::nullopt;
    QUrl endpoint = baseURL;
    endpoint.setPath(path);
    endpoint.setQuery(QString());
    endpoint.setFragment(QString());
    if (!endpoint.isValid())
        return std::nullopt;
    return endpoint;
}

void MeetingSummaryService::fetchAvailableModels(const SummaryProviderConfiguration& configuration, QObject* context,
                                                 Completion<QList<SummaryModelOption>> completion) {
    const auto fail = [&](Error error) { failLater(context, completion, std::move(error)); };
    if (configuration.provider == APIProvider::appleIntelligence) {
        if (const auto message = AppleIntelligenceService::unavailableMessage(m_onDeviceModel))
            return fail(AppleIntelligenceServiceError::unavailable(*message));
        MainThread::post(context, [completion] { completion(QList<SummaryModelOption>()); });
        return;
    }
    if (auto valid = validateConnection(configuration); !valid)
        return fail(valid.error());
    std::optional<QUrl> url = appendingPath(*configuration.baseURL, QStringLiteral("models"));
    auto decode = &ModelListDecoding::openAIModels;
    if (configuration.provider == APIProvider::lmStudio) {
        url = lmStudioEndpoint(QStringLiteral("/api/v1/models"), *configuration.baseURL);
        decode = &ModelListDecoding::lmStudioModels;
    }
    if (!url)
        return fail(MeetingSummaryServiceError::invalidBaseURL());
    QNetworkRequest request(*url);
    applyHeaders(request, configuration);
    perform(request, "GET", {}, 10s, configuration, context, [decode, completion](Result<QByteArray> body) {
        if (!body)
            return completion(body.error());
        completion(decode(body.value()));
    });
}

void MeetingSummaryService::fetchAvailableModelIDs(const SummaryProviderConfiguration& configuration,
                                                   QObject* context, Completion<QStringList> completion) {
    fetchAvailableModels(configuration, context,
                         [completion = std::move(completion)](Result<QList<SummaryModelOption>> options) {
                             if (!options)
                                 return completion(options.error());
                             QStringList ids;
                             for (const auto& option : options.value())
                                 ids.append(option.id);
                             completion(ids);
                         });
}

void MeetingSummaryService::loadLMStudioModel(const SummaryProviderConfiguration& configuration, QObject* context,
                                              Completion<void> completion) {
    const auto fail = [&](Error error) { failLater(context, completion, std::move(error)); };
    if (auto valid = validateConnection(configuration); !valid)
        return fail(valid.error());
    const auto endpoint = configuration.baseURL
                              ? lmStudioEndpoint(QStringLiteral("/api/v1/models/load"), *configuration.baseURL)
                              : std::nullopt;
    if (configuration.provider != APIProvider::lmStudio || isBlank(configuration.modelName) || !endpoint)
        return fail(MeetingSummaryServiceError::missingModel(QStringLiteral("LM Studio")));

    QNetworkRequest request(*endpoint);
    applyHeaders(request, configuration);
    request.setRawHeader("Content-Type", "application/json");
    const QJsonObject body{{QStringLiteral("model"), configuration.modelName->trimmed()}};
    perform(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), 180s, configuration, context,
            [completion = std::move(completion)](Result<QByteArray> response) {
                if (!response)
                    return completion(response.error());
                completion(Result<void>::success());
            });
}
