/*
 * Runs the chat from question to answer: sendMessage adds the question, generateResponse builds
 * the prompt from fresh meeting data and picks the provider, and a completion brings the result
 * back into the message list. These steps share the messages and the transcript texts, so their
 * order matters. Answers, failures and saves are delivered with m_context as their context object,
 * which ties them to the model's lifetime. Notifications about the meeting and the settings update
 * the same state between questions.
 */
#include "ChatViewModel.h"

#include "ChatQuery.h"
#include "ChatViewModelError.h"

#include "ai/AppleIntelligenceService.h"
#include "ai/ChatCompletionsClient.h"
#include "ai/OpenAIManager.h"
#include "ai/SummaryProviderConfiguration.h"
#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "store/DatabaseManager.h"

using namespace std::chrono_literals;

namespace {

// Stands in for every failed answer; the error itself, with its code and description, does not
// reach the conversation.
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
    // Reached only by a value outside the three modes. The switch has no default, so a compiler
    // can point out a newly added mode.
    return {};
}

ChatViewModel::ChatViewModel(std::optional<QUuid> noteId, Services services)
    : noteId(noteId), m_services(std::move(services)), m_client(std::make_unique<ChatCompletionsClient>()),
      m_context(std::make_unique<QObject>()) {
    auto& center = m_services.notificationCenter;
    cancellables.push_back(
        center.addObserver(CommandNames::MeetingStatusChanged,
                           [this](const Notification& n) { handleMeetingStatusChanged(n); }));
    cancellables.push_back(center.addObserver(CommandNames::APISettingsChanged,
                                              [this](const Notification&) { handleAPISettingsChanged(); }));
    // A key still on its way from the keychain when the chat was made counts once it arrives.
    QObject::connect(&m_services.openAIManager, &OpenAIManager::credentialLoaded, m_context.get(),
                     [this](APIProvider provider) {
                         if (provider == APIProvider::openAI)
                             configureOpenAIClient();
                     });
    // The handlers above react only to later events, so the state at creation is read once here.
    configureOpenAIClient();
}

// Defined here because destroying the unique_ptr needs the complete ChatCompletionsClient, which
// the header only forward-declares.
ChatViewModel::~ChatViewModel() = default;

void ChatViewModel::appendMessage(const QString& text, bool isFromUser) {
    // The list is changed as a copy and assigned back, so the published field takes the new
    // message as one assignment.
    auto updated = messages();
    updated.append(ChatMessage(text, isFromUser));
    messages = std::move(updated);
}

// The question has to be in the list before generateResponse runs, because the history treats the
// last element as the question. A failed answer adds the apology but saves nothing; both stay in
// memory and are stored with the next successful answer, since a save encodes the whole list.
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
    // Added after the save, so the note stores an empty conversation while the chat shows one
    // message. The next saved answer stores this notice too.
    appendMessage(resetNotice, false);
}

void ChatViewModel::setMeetingActive(bool active) {
    isMeetingActive = active;
    if (!active)
        MainThread::post(m_context.get(), [this] { refreshTranscriptData(); });
}

void ChatViewModel::handleMeetingStatusChanged(const Notification& notification) {
    const QVariant active = notification.userInfo.value(QStringLiteral("isActive"));
    // A missing or differently typed value leaves the state alone. Without this check toBool()
    // would turn a missing entry into false and mark the meeting as ended.
    if (active.typeId() == QMetaType::Bool)
        setMeetingActive(active.toBool());
}

void ChatViewModel::handleAPISettingsChanged() {
    configureOpenAIClient();
}

void ChatViewModel::configureOpenAIClient() {
    auto& manager = m_services.openAIManager;
    const bool configured =
        manager.selectedProvider() == APIProvider::openAI && manager.apiKey(APIProvider::openAI).has_value();
    // Holds only the address, never the key. Selecting another provider or losing the key clears
    // it, and getOpenAIResponse then refuses to send.
    openAI = configured ? std::optional(m_services.openAIBaseURL) : std::nullopt;
}

void ChatViewModel::refreshTranscriptData() {
    const TranscriptData data = m_services.transcriptData();
    rawTranscript = data.raw;
    structuredTranscript = data.structured;
    formattedNotes = data.formatted;
    userNotes = data.userNotes;
}

// Works on the transcript as last refreshed, so refreshTranscriptData has to run first for current
// text. In partial mode a limit of 2000 tokens keeps the last 8000 characters.
QString ChatViewModel::buildTranscriptContext() const {
    return ChatPrompt::transcriptContext(transcriptInclusionMode(), rawTranscript, transcriptTokenLimit());
}

void ChatViewModel::generateResponse(const QString& userMessage, Completion<QString> completion) {
    const QString history = ChatPrompt::history(messages());
    // Must come before the system prompt is built, which reads rawTranscript, formattedNotes and
    // userNotes from the members filled here.
    refreshTranscriptData();
    const QString systemPrompt = ChatPrompt::systemPrompt(transcriptInclusionMode(), buildTranscriptContext(),
                                                          formattedNotes, userNotes);
    auto& manager = m_services.openAIManager;
    // Posts the failure instead of calling back directly, with its own copy of the completion. Use
    // it only on paths where completion has not been moved on, as a moved-from function may be
    // empty.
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
    auto& manager = m_services.openAIManager;
    // Read now, so a key edited since the chat was configured is the one sent.
    const auto key = openAI ? manager.apiKey(APIProvider::openAI) : std::nullopt;
    if (!key) {
        MainThread::post(m_context.get(),
                         [completion] { completion(ChatViewModelError::openAIClientNotConfigured()); });
        return;
    }
    const SummaryProviderConfiguration endpoint{APIProvider::openAI, *openAI, std::nullopt, key, {}};
    // The context parameter is the chat history. It travels behind the system prompt in the system
    // message, so the user message holds nothing but the new question.
    const ChatQuery query{OpenAIModels::rawValue(manager.selectedModel()),
                          ChatPrompt::instructions(systemPrompt, context), userMessage};
    m_client->complete(endpoint, query.prompt(), ProviderRequest::Limit::idle(60s), m_context.get(),
                       [completion = std::move(completion)](const ProviderReply& reply) {
                           const auto answer = ChatPrompt::readOpenAIReply(reply);
                           if (!answer) {
                               // A failure in the OpenAIChatClient domain is wrapped as code 1007
                               // with its description kept; an error from a domain without
                               // "OpenAI" in its name passes through unchanged.
                               if (answer.error().domain.contains(QLatin1String("OpenAI")))
                                   return completion(
                                       ChatViewModelError::openAIAPIError(answer.error().description));
                               return completion(answer.error());
                           }
                           // A reply can be read without error and still hold no plain text. That
                           // becomes code 1002, and the dereference below then has a value.
                           if (!answer.value())
                               return completion(ChatViewModelError::emptyOpenAIResponse());
                           completion(*answer.value());
                       });
}

void ChatViewModel::getOpenRouterResponse(const QString& userMessage, const QString& context,
                                          const QString& systemPrompt, Completion<QString> completion) {
    auto& manager = m_services.openAIManager;
    const auto fail = [&](Error error) {
        MainThread::post(m_context.get(), [completion, error = std::move(error)] { completion(error); });
    };
    // Key and model are checked again because this method is public and can be called without
    // generateResponse. The errors differ too: 1001 and 1003 here, 1009 and 1010 there.
    const auto key = manager.apiKey(APIProvider::openRouter);
    if (!key)
        return fail(ChatViewModelError::openRouterKeyNotFound());
    const QString model = manager.openRouterModelName();
    if (model.isEmpty())
        return fail(ChatViewModelError::openRouterModelNotSpecified());

    // Sent in-process: the key stays out of every process list.
    const SummaryProviderConfiguration endpoint{
        APIProvider::openRouter,
        m_services.openRouterBaseURL,
        model,
        key,
        {{QStringLiteral("HTTP-Referer"), manager.openRouterSiteUrl()},
         {QStringLiteral("X-Title"), manager.openRouterSiteName()}}};
    const ChatQuery query{model, ChatPrompt::instructions(systemPrompt, context), userMessage};
    // The limit counts from the send, however steadily the answer trickles in.
    m_client->complete(endpoint, query.prompt(), ProviderRequest::Limit::total(m_services.openRouterTimeout),
                       m_context.get(), [completion = std::move(completion)](const ProviderReply& reply) {
                           // Passed on as it is, since readOpenRouterReply already gives time-outs
                           // and unreadable replies their own codes.
                           completion(ChatPrompt::readOpenRouterReply(reply));
                       });
}

void ChatViewModel::getAppleIntelligenceResponse(const QString& userMessage, const QString& context,
                                                 const QString& systemPrompt,
                                                 Completion<QString> completion) {
    // Needs no key or address, but takes the same 500 token limit and temperature of 0.7 as the
    // remote providers.
    AppleIntelligenceService::generate(ChatPrompt::instructions(systemPrompt, context), userMessage,
                                       ChatQuery::maxTokens, ChatQuery::temperature, m_context.get(),
                                       std::move(completion), m_services.onDeviceModel);
}

void ChatViewModel::saveConversation(const QUuid& id) {
    // Taken now, so a save started by a reset stores the emptied list.
    const QString conversation = ChatMessage::encodeConversation(messages());
    m_services.databaseManager.updateAIConversation(id, conversation, m_context.get(), [](Result<void>) {});
}
