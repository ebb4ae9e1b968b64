#pragma once

#include "ChatPrompt.h"
#include "TranscriptData.h"

#include "platform/Error.h"
#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "store/ChatMessage.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChatCompletionsClient;
class DatabaseManager;
class NotificationCenter;
class OnDeviceLanguageModel;
class OpenAIManager;
struct Notification;

// A chat about one meeting: questions answered by the selected provider
// (OpenAI, OpenRouter or the on-device model) with the meeting's transcript and
// notes as context. When it belongs to a saved note, the conversation is stored
// as that note's conversation after every answer and reset. Questions go
// through the chat-completions client with the key read when they are sent.
//
// Main thread only. Answers arrive asynchronously; nothing blocks.
class ChatViewModel : public ObservableObject {
public:
    using TranscriptInclusionMode = ChatPrompt::TranscriptInclusion;
    static constexpr std::array<TranscriptInclusionMode, 3> allInclusionModes = {
        TranscriptInclusionMode::none, TranscriptInclusionMode::partial, TranscriptInclusionMode::full};
    // "None", "Recent Portion", "Full Transcript": label and identity.
    static QString rawValue(TranscriptInclusionMode mode);

    template <class T> using Completion = std::function<void(Result<T>)>;

    struct Services {
        OpenAIManager& openAIManager;
        OnDeviceLanguageModel& onDeviceModel;
        DatabaseManager& databaseManager;
        NotificationCenter& notificationCenter;
        // The running meeting's texts, read afresh before every answer.
        std::function<TranscriptData()> transcriptData;
        // API base addresses of OpenAI and OpenRouter.
        QUrl openAIBaseURL;
        QUrl openRouterBaseURL;
        std::chrono::milliseconds openRouterTimeout;
    };

    explicit ChatViewModel(std::optional<QUuid> noteId, Services services);
    ~ChatViewModel();
    ChatViewModel(const ChatViewModel&) = delete;
    ChatViewModel& operator=(const ChatViewModel&) = delete;

    Published<QList<ChatMessage>> messages{*this};
    Published<bool> isProcessing{*this, false};
    Published<TranscriptInclusionMode> transcriptInclusionMode{*this, TranscriptInclusionMode::full};
    // Tokens of the partial transcript; the offered values run from 500 to 5000.
    Published<int> transcriptTokenLimit{*this, 2000};
    Published<bool> isMeetingActive{*this, false};

    std::optional<QUuid> noteId;
    QString rawTranscript;
    QString structuredTranscript;
    QString formattedNotes;
    QString userNotes;

    void sendMessage(const QString& text);
    void resetConversation();
    void setMeetingActive(bool active);
    void handleMeetingStatusChanged(const Notification& notification);
    void handleAPISettingsChanged();
    void configureOpenAIClient();
    void refreshTranscriptData();
    QString buildTranscriptContext() const;

    void generateResponse(const QString& userMessage, Completion<QString> completion);
    void getOpenAIResponse(const QString& userMessage, const QString& context, const QString& systemPrompt,
                           Completion<QString> completion);
    void getOpenRouterResponse(const QString& userMessage, const QString& context,
                               const QString& systemPrompt, Completion<QString> completion);
    void getAppleIntelligenceResponse(const QString& userMessage, const QString& context,
                                      const QString& systemPrompt, Completion<QString> completion);
    void saveConversation(const QUuid& id);

private:
    void appendMessage(const QString& text, bool isFromUser);

    Services m_services;
    std::unique_ptr<ChatCompletionsClient> m_client;
    // Where OpenAI questions go; set by configureOpenAIClient only while OpenAI
    // is the selected provider and has a key.
    std::optional<QUrl> openAI;
    std::vector<Subscription> cancellables;
    // Answers and saves that finish after the model is gone are dropped.
    std::unique_ptr<QObject> m_context;
};
