#pragma once

#include "ScriptedSpeechRecognizers.h"

#include "ai/FakeOnDeviceLanguageModel.h"
#include "store/TestStore.h"
#include "transcription/RecordingManagerTestbed.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "audio/AudioSourceManager.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "support/AudioHarness.h"
#include "support/FakeOpenAIServer.h"
#include "support/TemporaryHome.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/RecordingManager.h"

#include <QTest>

#include <memory>

// One meeting session over the real parts: a private sound server, the real
// recording manager and recording service writing chunks of 5 s, a
// transcription service whose on-device recognizer answers from a script, a
// notes file in a temporary home, and Ollama played by the fake provider
// server. Every notification the session posts is counted by name.
class SessionTestbed {
public:
    SessionTestbed() {
        defaults.set(QStringLiteral("chunkDurationSeconds"), 5);
        defaults.set(QStringLiteral("transcriptionMethod"), QStringLiteral("Parakeet (Local)"));
        defaults.set(QStringLiteral("selectedProvider"), QStringLiteral("Ollama"));
        defaults.set(QStringLiteral("ollamaBaseURL"), server.url(QStringLiteral("/v1")).toString());
        defaults.set(QStringLiteral("ollamaModelName"), QStringLiteral("llama3"));
        store.openWithNotifier();
        openAI = std::make_unique<OpenAIManager>(defaults, onDeviceModel, [] { return std::nullopt; });
        summary = std::make_unique<MeetingSummaryService>(onDeviceModel);
        manager = std::make_unique<RecordingManager>(
            defaults, audioSources, recognizers, microphone, [] { return false; },
            [this](RecordingManager::TranscriptionServiceSetup setup) {
                CombinedTranscriptionService::Collaborators collaborators;
                collaborators.recognizers = &recognizers;
                return CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback,
                                                            setup.method, setup.whisperKitModelSize,
                                                            std::nullopt, collaborators);
            });
        for (const auto* name :
             {"MeetingStatusChanged", "NoteCreated", "PreparingToResumeMeeting", "TranscriptUpdated"})
            observers.push_back(center.addObserver(QString::fromLatin1(name),
                                                   [this](const Notification& n) { posted.append(n); }));
        makeSession();
    }

    ~SessionTestbed() {
        session.reset();
        manager.reset();
    }

    void makeSession() {
        session.reset();
        session = std::make_unique<RecordingViewModel>(RecordingViewModel::Services{
            manager.get(), &store.notifier(), &store.manager(), openAI.get(), summary.get(), &onDeviceModel,
            &center, &defaults, [this](APIProvider) { return validProviderKey; }});
    }

    // Runs an operation that completes later and waits for its answer.
    template <class T>
    static std::optional<T> await(const std::function<void(std::function<void(T)>)>& start,
                                  int timeoutMs = 30000) {
        std::optional<T> answer;
        start([&answer](T value) { answer = value; });
        (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, timeoutMs);
        return answer;
    }

    bool begin() {
        return await<bool>([this](auto done) { session->beginRecording(done); }).value_or(false);
    }
    std::optional<bool> finish(bool generateNotes) {
        return await<bool>([&](auto done) { session->finishMeeting(generateNotes, done); });
    }
    std::optional<QUuid> resume(const Note& note) {
        return await<std::optional<QUuid>>([&](auto done) { session->resumeMeeting(note, done); })
            .value_or(std::nullopt);
    }

    QList<Note> storedNotes() { return store.manager().loadNotes().value(); }
    std::optional<Note> storedNote(const QUuid& id) {
        for (const auto& note : storedNotes())
            if (note.id == id)
                return note;
        return std::nullopt;
    }
    int postedCount(const QString& name) const {
        return int(std::count_if(posted.begin(), posted.end(),
                                 [&](const Notification& n) { return n.name == name; }));
    }

    TemporaryHome home;
    AudioHarness audio;
    FakeInputDevice microphoneDevice;
    MicrophoneAuthorization microphone{microphoneDevice};
    AudioSourceManager audioSources;
    ScriptedSpeechRecognizers recognizers{home.filePath(QStringLiteral("parakeet"))};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    FakeOpenAIServer server;
    TestStore store;
    FakeOnDeviceLanguageModel onDeviceModel;
    std::unique_ptr<OpenAIManager> openAI;
    std::unique_ptr<MeetingSummaryService> summary;
    NotificationCenter center;
    std::vector<Subscription> observers;
    QList<Notification> posted;
    bool validProviderKey = false;
    std::unique_ptr<RecordingManager> manager;
    std::unique_ptr<RecordingViewModel> session;
};
