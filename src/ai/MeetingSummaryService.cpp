/*
 * Turns a provider configuration and a prompt into one HTTP exchange and reduces the reply to a
 * value or a readable Error. An operation first validates the configuration, and a failure found
 * there is posted to the main thread rather than reported inside the call. A request then goes
 * through m_client with a handler made by answered(), which runs complete() to tell time-outs,
 * HTTP errors and broken transfers from a usable body. Only such a body reaches the operation's
 * own decoding. Titles from a server are a layer over generate(), and the ID list is a layer over
 * fetchAvailableModels().
 */
#include "MeetingSummaryService.h"

#include "AppleIntelligenceService.h"
#include "ChatCompletionsClient.h"
#include "ChatCompletionsPrompt.h"
#include "MeetingSummaryServiceError.h"
#include "ModelListDecoding.h"
#include "ProviderRedaction.h"
#include "ProviderTraits.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/SharedInstance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

using namespace std::chrono_literals;

const Log& summaryLog() {
    static const Log instance(QStringLiteral("MeetingSummaryService"));
    return instance;
}

// The raw value doubles as the name in error texts and log lines. OpenAIManager also stores it as
// the selected provider, so changing one affects both.
QString displayName(const SummaryProviderConfiguration& configuration) {
    return APIProviders::rawValue(configuration.provider);
}

// Absent, empty and whitespace-only all count as blank. A false result guarantees that the
// optional holds a value, which generate() relies on when it dereferences modelName.
bool isBlank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

bool isServerAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Only syntax is checked here: a root that is an array still succeeds, and the caller has to cope
// with it.
Result<QJsonDocument> parseJSON(const QByteArray& body) {
    QJsonParseError error;
    auto document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return Error{QStringLiteral("QJsonParseError"), error.error, error.errorString()};
    return document;
}

// Handles content sent as a list of parts. [{"text": "A"}, {"type": "image"}, {"text": "B"}] gives
// "A\nB": an object without a text string is skipped, while an element that is no object rejects
// the whole list.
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
    // No text at all counts as no content, so that extractCompletionText goes on to the tool
    // calls.
    return joined.isEmpty() ? std::nullopt : std::optional(joined);
}

// Some models answer through a function call, whose arguments then hold the text. The first entry
// of "tool_calls" is tried, then the older "function_call" when that entry has no string
// arguments. Qt gives an empty object for a missing or mistyped step, so the chained lookups need
// no checks in between.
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

// Copies the completion into the posted task, because the callers' `fail` lambdas hold it only by
// reference to a parameter that is gone when the task runs.
void failLater(QObject* context, const std::function<void(Error)>& completion, Error error) {
    MainThread::post(context, [completion, error = std::move(error)] { completion(error); });
}

// Completes with the body of a 2xx answer, the status and server message of any
// other, or the transfer's failure in plain words (Qt's own go to the log). A
// reply without an HTTP status is an invalid response.
void complete(const ProviderReply& reply, const SummaryProviderConfiguration& configuration,
              const std::function<void(Result<QByteArray>)>& completion) {
    const QString provider = displayName(configuration);
    // The address for log lines and error texts, without the user information a base URL may
    // carry; empty when none is configured.
    const QString shownBase =
        configuration.baseURL ? ProviderRedaction::shownURL(*configuration.baseURL) : QString();
    // Comes before the status check, so a reply that timed out is reported as such even if a
    // status had already arrived.
    if (reply.timedOut) {
        summaryLog().error("%s at %s timed out", qUtf8Printable(provider), qUtf8Printable(shownBase));
        return completion(MeetingSummaryServiceError::timedOut(provider));
    }
    // A server error answer also fails the transfer: the HTTP status comes first.
    // A success status whose transfer then broke is the transfer's failure: its
    // body is cut short.
    if (reply.statusCode) {
        if (!reply.hasSuccessStatus())
            return completion(
                MeetingSummaryServiceError::requestFailed(*reply.statusCode, reply.serverMessage));
        if (!reply.transferFailed())
            return completion(reply.body);
    }
    if (!reply.transferFailed())
        return completion(MeetingSummaryServiceError::invalidResponse());
    if (reply.isConnectionFailure()) {
        summaryLog().error("Could not connect to %s at %s: %s", qUtf8Printable(provider), qUtf8Printable(shownBase),
                    qUtf8Printable(reply.transferError.description));
        // The choice decides the advice the user reads: check the network, or make sure the server
        // is running. The error code is the same for both.
        return completion(reply.isNetworkFailure()
                              ? MeetingSummaryServiceError::networkUnreachable(provider, shownBase)
                              : MeetingSummaryServiceError::connectionFailed(provider, shownBase));
    }
    summaryLog().error("Request to %s failed: %s", qUtf8Printable(provider),
                qUtf8Printable(reply.transferError.description));
    // Qt's words (a certificate, a proxy, a protocol) go to the log; the notes say where it failed.
    completion(MeetingSummaryServiceError::connectionFailed(provider, shownBase));
}

// The handler runs long after the caller has returned, so it owns copies of the configuration and
// the completion.
ProviderRequest::Handler answered(const SummaryProviderConfiguration& configuration,
                                  std::function<void(Result<QByteArray>)> completion) {
    return [configuration, completion = std::move(completion)](const ProviderReply& reply) {
        complete(reply, configuration, completion);
    };
}

// Removes the reasoning some models put before their answer: "<think>plan</think>\n# Notes"
// becomes "# Notes". The match is non-greedy, so text between two blocks survives, and the dot
// matches line breaks, so a block may span lines. A block without its closing tag does not match
// and stays.
QString withoutThinkBlocks(QString text) {
    static const QRegularExpression thinkBlock(QStringLiteral("<think>.*?</think>\\s*"),
                                               QRegularExpression::DotMatchesEverythingOption |
                                                   QRegularExpression::UseUnicodePropertiesOption);
    return text.remove(thinkBlock).trimmed();
}

} // namespace

// generate() sends the prompts it is given and does not add this text, so a caller that wants it
// must put it into its own prompt.
const QString MeetingSummaryService::summaryOutputPrompt = QStringLiteral(
    "Generate raw Markdown meeting notes only. Do not wrap the response in ```markdown fences, ``` fences, or any "
    "other code block.");

MeetingSummaryService& MeetingSummaryService::shared() {
    return SharedInstance<MeetingSummaryService>::get("MeetingSummaryService");
}

// The client is a QObject child and is deleted with the service. The on-device model is only
// referenced and must outlive it.
MeetingSummaryService::MeetingSummaryService(OnDeviceLanguageModel& onDeviceModel, double timeoutScale,
                                             QObject* parent)
    : QObject(parent), m_onDeviceModel(onDeviceModel), m_timeoutScale(timeoutScale),
      m_client(new ChatCompletionsClient(this)) {}

MeetingSummaryService::~MeetingSummaryService() = default;

// Checks what any contact with the provider needs, without sending anything. The model name is
// left to validateForGeneration, because fetching the model list has to work before a model is
// chosen.
Result<void> MeetingSummaryService::validateConnection(const SummaryProviderConfiguration& configuration) const {
    const auto& traits = ProviderTraits::of(configuration.provider);
    if (traits.runsOnDevice) {
        if (const auto message = AppleIntelligenceService::unavailableMessage(m_onDeviceModel))
            return AppleIntelligenceServiceError::unavailable(*message);
        return Result<void>::success();
    }
    // Only an absolute http or https address with a host can be reached; anything
    // else would fail later with a far less helpful text.
    if (!configuration.baseURL || !isServerAddress(*configuration.baseURL))
        return MeetingSummaryServiceError::invalidBaseURL();
    // A provider that needs no key passes without one.
    if (traits.needsKey && isBlank(configuration.apiKey))
        return MeetingSummaryServiceError::missingAPIKey(displayName(configuration));
    return Result<void>::success();
}

// The connection is checked first, so a bad address or a missing key is reported before a missing
// model. The on-device provider has no model name to check.
Result<void> MeetingSummaryService::validateForGeneration(const SummaryProviderConfiguration& configuration) const {
    if (auto valid = validateConnection(configuration); !valid)
        return valid;
    if (!ProviderTraits::of(configuration.provider).runsOnDevice && isBlank(configuration.modelName))
        return MeetingSummaryServiceError::missingModel(displayName(configuration));
    return Result<void>::success();
}

// Calculates in floating-point milliseconds, so that a fractional scale is not lost in whole
// seconds: 1 s at a scale of 0.5 gives 500 ms. What is left below a millisecond is cut off.
ProviderRequest::Limit MeetingSummaryService::idleLimit(std::chrono::seconds timeout) const {
    return ProviderRequest::Limit::idle(std::chrono::milliseconds(
        static_cast<qint64>(std::chrono::duration<double, std::milli>(timeout).count() * m_timeoutScale)));
}

// The answer passes three steps before it completes: extractCompletionText finds the text in the
// body, withoutThinkBlocks cleans it, and an empty remainder becomes an error.
void MeetingSummaryService::generate(const std::optional<QString>& systemPrompt, const QString& userPrompt,
                                     std::optional<int> maxTokens, const SummaryProviderConfiguration& configuration,
                                     QObject* context, Completion<QString> completion) {
    // Borrows `completion`, so it may only be used before the completion is moved into the request
    // below.
    const auto fail = [&](Error error) { failLater(context, completion, std::move(error)); };
    if (auto valid = validateForGeneration(configuration); !valid)
        return fail(valid.error());
    // The on-device provider passes validation with neither address nor model. It is stopped here,
    // since the code below dereferences the model name and needs a server.
    if (!configuration.baseURL || isBlank(configuration.modelName))
        return fail(MeetingSummaryServiceError::invalidBaseURL());

    // Validation only rules out a blank name, so surrounding spaces are removed here: " llama3 "
    // is sent as "llama3".
    const ChatCompletionsPrompt prompt{configuration.modelName->trimmed(), systemPrompt, userPrompt,
                                       maxTokens, std::nullopt};
    m_client->complete(
        configuration, prompt, idleLimit(ProviderTraits::of(configuration.provider).generationTimeout),
        context, answered(configuration, [completion = std::move(completion)](Result<QByteArray> response) {
            if (!response)
                return completion(response.error());
            auto text = extractCompletionText(response.value());
            if (!text)
                return completion(text.error());
            const QString answer = withoutThinkBlocks(text.value());
            // An answer that held nothing but a think block ends here as an error instead of as
            // blank notes.
            if (answer.isEmpty())
                return completion(MeetingSummaryServiceError::emptyResponse());
            completion(answer);
        }));
}

// Tries the places a server may put its text, in order: a content string, content parts, then
// function call arguments. A string is taken as it stands, even when empty; null content moves on
// to the later places. Only the first choice is read.
Result<QString> MeetingSummaryService::extractCompletionText(const QByteArray& body) {
    const auto document = parseJSON(body);
    if (!document)
        return document.error();
    // Qt's accessors return empty objects and arrays for missing or mistyped values, so a body
    // such as [] or {"error": "x"} ends up with no choices and is an invalid response.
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

// Servers are reached through generate(), with its validation and clean-up, and an answer limited
// to 30 tokens.
void MeetingSummaryService::generateTitle(const QString& summary, const SummaryProviderConfiguration& configuration,
                                          QObject* context, Completion<QString> completion) {
    const QString prompt =
        QStringLiteral("Based on the following meeting summary, suggest a concise and descriptive title for the "
                       "meeting (ideally 5-10 words). Output only the suggested title, nothing else. Do not wrap it "
                       "in quotes or code fences.\n\n<meeting_summary>\n") +
        summary + QStringLiteral("\n</meeting_summary>");
    // The prompt forbids quotes, but a model may add them anyway. Every double quote goes, inner
    // ones too: "Plan "B" review" becomes Plan B review.
    auto cleaned = [completion = std::move(completion)](Result<QString> answer) {
        if (!answer)
            return completion(answer.error());
        completion(answer.value().trimmed().remove(QLatin1Char('"')));
    };
    // Has to branch off here, because generate() refuses a provider without a server address.
    if (ProviderTraits::of(configuration.provider).runsOnDevice)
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
    const auto& traits = ProviderTraits::of(configuration.provider);
    if (traits.runsOnDevice) {
        if (const auto message = AppleIntelligenceService::unavailableMessage(m_onDeviceModel))
            return fail(AppleIntelligenceServiceError::unavailable(*message));
        // An available on-device model has nothing to choose from, so the list is empty, and this
        // counts as success.
        MainThread::post(context, [completion] { completion(QList<SummaryModelOption>()); });
        return;
    }
    if (auto valid = validateConnection(configuration); !valid)
        return fail(valid.error());
    // validateConnection has made sure that a server provider has a base address, so it can be
    // dereferenced.
    std::optional<QUrl> url =
        ChatCompletionsClient::endpointURL(*configuration.baseURL, QStringLiteral("models"));
    auto decode = &ModelListDecoding::openAIModels;
    // Address and decoder must change together: LM Studio's own API lists its models under
    // "models", the OpenAI form under "data".
    if (traits.modelListing == ModelListing::lmStudioNative) {
        url = lmStudioEndpoint(QStringLiteral("/api/v1/models"), *configuration.baseURL);
        decode = &ModelListDecoding::lmStudioModels;
    }
    if (!url)
        return fail(MeetingSummaryServiceError::invalidBaseURL());
    m_client->send(configuration, "GET", *url, {}, idleLimit(10s), context,
                   answered(configuration, [decode, completion](Result<QByteArray> body) {
                       if (!body)
                           return completion(body.error());
                       completion(decode(body.value()));
                   }));
}

// Validation, errors and the order of the models are those of fetchAvailableModels; only the
// display names are dropped.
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
    // validateConnection lets the on-device provider through without a base address, hence the
    // check before dereferencing.
    const auto endpoint = configuration.baseURL
                              ? lmStudioEndpoint(QStringLiteral("/api/v1/models/load"), *configuration.baseURL)
                              : std::nullopt;
    // Only LM Studio's own API loads a model on request.
    const bool loadsModels =
        ProviderTraits::of(configuration.provider).modelListing == ModelListing::lmStudioNative;
    // One error covers three cases: a provider without LM Studio's own API, a blank model name and
    // an address that yields no endpoint. The on-device provider also ends here if it has no such
    // API.
    if (!loadsModels || isBlank(configuration.modelName) || !endpoint)
        return fail(MeetingSummaryServiceError::missingModel(QStringLiteral("LM Studio")));

    const QJsonObject body{{QStringLiteral("model"), configuration.modelName->trimmed()}};
    // The limit counts time with nothing moving, so a server that stays silent while it loads the
    // model has 180 s at a scale of 1.0.
    m_client->send(configuration, "POST", *endpoint, QJsonDocument(body).toJson(QJsonDocument::Compact),
                   idleLimit(180s), context,
                   answered(configuration, [completion = std::move(completion)](Result<QByteArray> response) {
                       if (!response)
                           return completion(response.error());
                       // The success status is enough; the body of the answer is not looked at.
                       completion(Result<void>::success());
                   }));
}
