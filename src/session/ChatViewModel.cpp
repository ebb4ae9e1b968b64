#include "ChatViewModel.h"

#include "ChatQuery.h"
#include "ChatViewModelError.h"
#include "OpenAIChatClient.h"
#include "RecordingViewModel.h"

#include "ai/AppleIntelligenceService.h"
#include "ai/OpenAIManager.h"
#include "ai/ProviderRequest.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "store/DatabaseManager.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

const QString apology = QStringLiteral("Sorry, I couldn't process your request. Please try again.");
const QString resetNotice = QStringLiteral("Conversation has been reset. How can I help you?");

} // namespace

QString ChatViewModel::rawValue(TranscriptInclusionMode mode) {
    switch (mode) {
    case TranscriptInclusionMode::none:
        return QStringLiteral("None");
    case TranscriptInclusionMode::partial:
        return QStringLiteral("Recent Portion");
    case TranscriptInclusionMode::full:
        return QStringLiteral("Full Transcript");
    }
    return {};
}

ChatViewModel::Services ChatViewModel::Services::shared() {
    auto& openAIManager = OpenAIManager::shared();
    return Services{&openAIManager,
                    &OnDeviceLanguageModel::systemDefault(),
                    &DatabaseManager::shared(),
                    &NotificationCenter::defaultCenter(),
                    [] { return RecordingViewModel::shared().transcriptData(); },
                    QUrl(openAIManager.baseURLString(APIProvider::openAI)),
                    QUrl(openAIManager.baseURLString(APIProvider::openRouter)),
                    30s};
}

ChatViewModel::ChatViewModel(std::optional<QUuid> noteId, Services services)
    : noteId(noteId), m_services(std::move(services)), m_network(std::make_unique<QNetworkAccessManager>()),
      m_context(std::make_unique<QObject>()) {
    auto& center = *m_services.notificationCenter;
    cancellables.push_back(
        center.addObserver(QStringLiteral("MeetingStatusChanged"),
                           [this](const Notification& n) { handleMeetingStatusChanged(n); }));
    cancellables.push_back(center.addObserver(QStringLiteral("APISettingsChanged"),
                                              [this](const Notification&) { handleAPISettingsChanged(); }));
    configureOpenAIClient();
}

ChatViewModel::~ChatViewModel() = default;

void ChatViewModel::appendMessage(const QString& text, bool isFromUser) {
    auto updated = messages();
    updated.append(ChatMessage(text, isFromUser));
    messages = std::move(updated);
}

void ChatViewModel::sendMessage(const QString& text) {
    appendMessage(text, true);
    isProcessing = true;
    generateResponse(text, [this](Result<QString> answer) {
        appendMessage(answer ? answer.value() : apology, false);
        isProcessing = false;
        if (answer && noteId)
            saveConversation(*noteId);
    });
}

void ChatViewModel::resetConversation() {
    messages = QList<ChatMessage>();
    if (noteId)
        saveConversation(*noteId);
    appendMessage(resetNotice, false);
}

void ChatViewModel::setMeetingActive(bool active) {
    isMeetingActive = active;
    if (!active)
        MainThread::post(m_context.get(), [this] { refreshTranscriptData(); });
}

void ChatViewModel::handleMeetingStatusChanged(const Notification& notification) {
    const QVariant active = notification.userInfo.value(QStringLiteral("isActive"));
    if (active.typeId() == QMetaType::Bool)
        setMeetingActive(active.toBool());
}

void ChatViewModel::handleAPISettingsChanged() {
    configureOpenAIClient();
}

void ChatViewModel::configureOpenAIClient() {
    auto& manager = *m_services.openAIManager;
    const auto key = manager.selectedProvider() == APIProvider::openAI ? manager.apiKey(APIProvider::openAI)
                                                                       : std::nullopt;
    openAI = key ? std::make_unique<OpenAIChatClient>(*key, m_services.openAIBaseURL, *m_network) : nullptr;
}

void ChatViewModel::refreshTranscriptData() {
    const TranscriptData data = m_services.transcriptData();
    rawTranscript = data.raw;
    structuredTranscript = data.structured;
    formattedNotes = data.formatted;
    userNotes = data.userNotes;
}

QString ChatViewModel::buildTranscriptContext() const {
    return ChatPrompt::transcriptContext(transcriptInclusionMode(), rawTranscript, transcriptTokenLimit());
}

void ChatViewModel::generateResponse(const QString& userMessage, Completion<QString> completion) {
    const QString history = ChatPrompt::history(messages());
    refreshTranscriptData();
    const QString systemPrompt = ChatPrompt::systemPrompt(transcriptInclusionMode(), buildTranscriptContext(),
                                                          formattedNotes, userNotes);
    auto& manager = *m_services.openAIManager;
    const auto fail = [&](Error error) {
        MainThread::post(m_context.get(), [completion, error = std::move(error)] { completion(error); });
    };
    switch (manager.selectedProvider()) {
    case APIProvider::openAI:
        if (!manager.apiKey(APIProvider::openAI))
            return fail(ChatViewModelError::noOpenAIKey());
        return getOpenAIResponse(userMessage, history, systemPrompt, std::move(completion));
    case APIProvider::openRouter:
        if (!manager.apiKey(APIProvider::openRouter))
            return fail(ChatViewModelError::noOpenRouterKey());
        if (manager.openRouterModelName().isEmpty())
            return fail(ChatViewModelError::noOpenRouterModel());
        return getOpenRouterResponse(userMessage, history, systemPrompt, std::move(completion));
    case APIProvider::appleIntelligence:
        return getAppleIntelligenceResponse(userMessage, history, systemPrompt, std::move(completion));
    case APIProvider::lmStudio:
    case APIProvider::ollama:
        return fail(ChatViewModelError::unsupportedProvider());
    }
}

void ChatViewModel::getOpenAIResponse(const QString& userMessage, const QString& context,
                                      const QString& systemPrompt, Completion<QString> completion) {
    if (!openAI) {
        MainThread::post(m_context.get(),
                         [completion] { completion(ChatViewModelError::openAIClientNotConfigured()); });
        return;
    }
    const ChatQuery query{OpenAIModels::rawValue(m_services.openAIManager->selectedModel()),
                          ChatPrompt::instructions(systemPrompt, context), userMessage};
    openAI->chats(
        query, m_context.get(), [completion = std::move(completion)](Result<std::optional<QString>> answer) {
            if (!answer) {
                if (answer.error().domain.contains(QLatin1String("OpenAI")))
                    return completion(ChatViewModelError::openAIAPIError(answer.error().description));
                return completion(answer.error());
            }
            if (!answer.value())
                return completion(ChatViewModelError::emptyOpenAIResponse());
            completion(*answer.value());
        });
}

void ChatViewModel::getOpenRouterResponse(const QString& userMessage, const QString& context,
                                          const QString& systemPrompt, Completion<QString> completion) {
    auto& manager = *m_services.openAIManager;
    const auto fail = [&](Error error) {
        MainThread::post(m_context.get(), [completion, error = std::move(error)] { completion(error); });
    };
    const auto key = manager.apiKey(APIProvider::openRouter);
    if (!key)
        return fail(ChatViewModelError::openRouterKeyNotFound());
    const QString model = manager.openRouterModelName();
    if (model.isEmpty())
        return fail(ChatViewModelError::openRouterModelNotSpecified());

    // Sent in-process: the key stays out of every process list.
    QNetworkRequest request(ChatQuery::endpoint(m_services.openRouterBaseURL));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", "Bearer " + key->toUtf8());
    request.setRawHeader("HTTP-Referer", manager.openRouterSiteUrl().toUtf8());
    request.setRawHeader("X-Title", manager.openRouterSiteName().toUtf8());
    const ChatQuery query{model, ChatPrompt::instructions(systemPrompt, context), userMessage};
    // The limit counts from the send, however steadily the answer trickles in.
    // Ending the exchange aborts the reply before its handler can run.
    auto* exchange = new QObject(m_context.get());
    auto* limit = new QTimer(m_context.get());
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, limit, [exchange, limit, completion] {
        delete exchange;
        limit->deleteLater();
        completion(ChatViewModelError::openRouterTimedOut());
    });
    limit->start(m_services.openRouterTimeout);
    ProviderRequest::send(
        *m_network, request, "POST", query.body(), m_services.openRouterTimeout, exchange,
        [exchange, limit, completion = std::move(completion)](QNetworkReply& reply, bool timedOut) {
            delete limit;
            exchange->deleteLater();
            if (timedOut)
                return completion(ChatViewModelError::openRouterTimedOut());
            const QByteArray output = reply.readAll();
            if (output.isEmpty() && reply.error() != QNetworkReply::NoError)
                return completion(Error{QStringLiteral("QNetworkReply"), reply.error(), reply.errorString()});
            completion(ChatPrompt::parseOpenRouterReply(output));
        });
}

void ChatViewModel::getAppleIntelligenceResponse(const QString& userMessage, const QString& context,
                                                 const QString& systemPrompt,
                                                 Completion<QString> completion) {
    AppleIntelligenceService::generate(ChatPrompt::instructions(systemPrompt, context), userMessage,
                                       ChatQuery::maxTokens, ChatQuery::temperature, m_context.get(),
                                       std::move(completion), *m_services.onDeviceModel);
}

void ChatViewModel::saveConversation(const QUuid& id) {
    // Taken now, so a save started by a reset stores the emptied list.
    const QString conversation = ChatMessage::encodeConversation(messages());
    m_services.databaseManager->updateAIConversation(id, conversation, m_context.get(), [](Result<void>) {});
}
