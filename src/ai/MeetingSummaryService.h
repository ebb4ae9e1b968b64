#pragma once

#include "ProviderRequest.h"
#include "SummaryModelOption.h"
#include "SummaryProviderConfiguration.h"

#include "platform/Error.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class ChatCompletionsClient;
class OnDeviceLanguageModel;

// Notes, titles, model lists and LM Studio's model load from OpenAI-compatible
// chat-completions servers (OpenAI, OpenRouter, LM Studio, Ollama), sent
// through the chat-completions client; the on-device model writes titles too.
//
// Lives on the main thread. Every operation is asynchronous over Qt Network and
// completes exactly once on the main thread, unless `context` is destroyed
// first: then the request is aborted and the completion never runs. A
// configuration that fails validation sends nothing. Keys and the user
// information of addresses never reach an error text or the log.
class MeetingSummaryService : public QObject {
    Q_OBJECT
public:
    template <class T>
    using Completion = std::function<void(Result<T>)>;

    static MeetingSummaryService& shared();

    // `timeoutScale` multiplies every request's idle time-out; only tests shorten it.
    explicit MeetingSummaryService(OnDeviceLanguageModel& onDeviceModel, double timeoutScale = 1.0,
                                   QObject* parent = nullptr);
    ~MeetingSummaryService() override;

    static const QString summaryOutputPrompt;

    void generate(const std::optional<QString>& systemPrompt, const QString& userPrompt,
                  std::optional<int> maxTokens, const SummaryProviderConfiguration& configuration,
                  QObject* context, Completion<QString> completion);

    // A short title for finished notes, without double quotes.
    void generateTitle(const QString& summary, const SummaryProviderConfiguration& configuration,
                       QObject* context, Completion<QString> completion);

    void fetchAvailableModels(const SummaryProviderConfiguration& configuration, QObject* context,
                              Completion<QList<SummaryModelOption>> completion);
    void fetchAvailableModelIDs(const SummaryProviderConfiguration& configuration, QObject* context,
                                Completion<QStringList> completion);

    void loadLMStudioModel(const SummaryProviderConfiguration& configuration, QObject* context,
                           Completion<void> completion);

    // The base address with its path replaced by `path`, query and fragment dropped.
    static std::optional<QUrl> lmStudioEndpoint(const QString& path, const QUrl& baseURL);

    Result<void> validateConnection(const SummaryProviderConfiguration& configuration) const;
    Result<void> validateForGeneration(const SummaryProviderConfiguration& configuration) const;

    static Result<QString> extractCompletionText(const QByteArray& body);

private:
    // A limit with nothing moving for `timeout`, scaled.
    ProviderRequest::Limit idleLimit(std::chrono::seconds timeout) const;

    OnDeviceLanguageModel& m_onDeviceModel;
    const double m_timeoutScale;
    ChatCompletionsClient* m_client;
};
