#pragma once

#include "ai/FakeOnDeviceLanguageModel.h"
#include "store/TestStore.h"
#include "transcription/RecordingManagerTestbed.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "audio/AudioSourceManager.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/PulseAudioContext.h"
#include "platform/SettingsFileWriter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "support/AudioHarness.h"
#include "support/FakeOpenAIServer.h"
#include "support/FakeSpeechRecognizers.h"
#include "support/SessionServices.h"
#include "support/TemporaryHome.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/RecordingManager.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <memory>
#include <mutex>

// One meeting session over the real parts: a private sound server (the
// test's own, which takes seconds to start, so one serves many testbeds), the real
// recording manager and recording service writing chunks of 5 s, a
// transcription service whose on-device recognizer answers from a script, a
// notes file in a temporary home, and Ollama played by the fake provider
// server. Every notification the session posts is counted by name. The
// session reads the time from `clock`, which a test moves ahead instead of
// waiting.
//
// The Parakeet models are there at once, and its recognizer answers every file
// with a sentence naming the file's source and chunk ("Speaker said 3", "I said 3";
// eager snapshots "Speaker is saying 3"), after a prefix and a delay the test
// sets. Whisper is never available.
class SessionTestbed {
public:
    // Real time, moved ahead by what the test skipped.
    struct Clock {
        qint64 skippedMs = 0;
        QDateTime now() const { return QDateTime::currentDateTimeUtc().addMSecs(skippedMs); }
        void advance(std::chrono::milliseconds by) { skippedMs += by.count(); }
    };

    // The session's waits; the product's unless a test shortens them.
    struct Options {
        std::chrono::milliseconds checkpointDelay = std::chrono::seconds(2);
        // None: the chunk length, as the product's.
        std::optional<std::chrono::milliseconds> lateResultsLimit = std::nullopt;
        // Whether the disk has no room to record: never, unless a test says so.
        std::function<bool()> diskIsFull = [] { return false; };
        // How long the store waits for a lock another connection holds on its file.
        std::chrono::milliseconds storeBusyTimeout = SQLiteConnection::defaultBusyTimeout;
    };

    // With a sound server of its own.
    SessionTestbed() : SessionTestbed(Options{}) {}
    explicit SessionTestbed(Options waits)
        : options(std::move(waits)), m_ownAudio(std::make_unique<AudioHarness>()), audio(*m_ownAudio) {
        setUp();
    }
    explicit SessionTestbed(AudioHarness& sound) : SessionTestbed(sound, Options{}) {}
    SessionTestbed(AudioHarness& sound, Options waits) : options(waits), audio(sound) { setUp(); }

    ~SessionTestbed() {
        registeredSession.reset();
        registered.reset();
        registeredOpenAI.reset();
        session.reset();
        manager.reset();
    }

private:
    void setUp() {
        const auto unavailable = FakeAnswer::failed(QStringLiteral("No Whisper here"));
        recognizers.whisperDownloads.setFallback(unavailable);
        recognizers.whisperCreations.setFallback(unavailable);
        recognizers.modelFolder = home.filePath(QStringLiteral("parakeet"));
        recognizers.parakeetDownloads.setFallback(FakeAnswer::success(recognizers.modelFolder));
        recognizers.parakeet->answers.setFallback([speech = m_speech](const QString& audioPath) {
            std::lock_guard lock(speech->mutex);
            return FakeAnswer::success(speech->prefix + sentenceFor(audioPath), speech->delay);
        });
        defaults.set(QStringLiteral("chunkDurationSeconds"), 5);
        defaults.set(QStringLiteral("transcriptionMethod"), QStringLiteral("Parakeet (Local)"));
        defaults.set(QStringLiteral("selectedProvider"), QStringLiteral("Ollama"));
        defaults.set(QStringLiteral("ollamaBaseURL"), server.url(QStringLiteral("/v1")).toString());
        defaults.set(QStringLiteral("ollamaModelName"), QStringLiteral("llama3"));
        store.openWithNotifier();
        openAI = std::make_unique<OpenAIManager>(defaults, onDeviceModel, [] { return std::nullopt; });
        // The provider settings the transcription's cloud key is read from, as the application's.
        registeredOpenAI.emplace(*openAI);
        summary = std::make_unique<MeetingSummaryService>(onDeviceModel);
        manager = std::make_unique<RecordingManager>(
            defaults, audioSources, recognizers, microphone, [] { return false; },
            [this](RecordingManager::TranscriptionServiceSetup setup) {
                const CombinedTranscriptionService::Collaborators collaborators{
                    .recognizers = recognizers, .keySource = OpenAIKeySource::of(*openAI)};
                return CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback,
                                                            setup.method, setup.whisperKitModelSize,
                                                            std::nullopt, collaborators);
            });
        // What the screens find, as the application's.
        registered.emplace(*summary, *manager, store.manager(), store.notifier());
        for (const auto* name :
             {"MeetingStatusChanged", "NoteCreated", "PreparingToResumeMeeting", "TranscriptUpdated"})
            observers.push_back(center.addObserver(QString::fromLatin1(name),
                                                   [this](const Notification& n) { posted.append(n); }));
        makeSession();
    }

public:
    void makeSession() {
        registeredSession.reset();
        session.reset();
        auto services = SessionServices::session(*manager, store.notifier(), store.manager(), center,
                                                 SessionServices::notes(*openAI, *summary, onDeviceModel, defaults));
        services.notes.hasValidAPIKey = [this](APIProvider) { return validProviderKey; };
        services.now = [this] { return clock.now(); };
        services.checkpointDelay = options.checkpointDelay;
        services.lateResultsLimit = options.lateResultsLimit;
        services.diskIsFull = options.diskIsFull;
        session = std::make_unique<RecordingViewModel>(std::move(services));
        registeredSession.emplace(*session);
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

    std::optional<QUuid> start() {
        return await<std::optional<QUuid>>([this](auto done) { session->startNewMeeting(done); })
            .value_or(std::nullopt);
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

    // Put before every later sentence, so meetings can be told apart.
    void setSentencePrefix(const QString& prefix) {
        std::lock_guard lock(m_speech->mutex);
        m_speech->prefix = prefix;
    }
    // How long every later answer of the recognizer takes.
    void setAnswerDelay(std::chrono::milliseconds delay) {
        std::lock_guard lock(m_speech->mutex);
        m_speech->delay = delay;
    }

    // Read by makeSession().
    Options options;
    Clock clock;
    std::unique_ptr<AudioHarness> m_ownAudio;
    AudioHarness& audio;
    TemporaryHome home;
    FakeInputDevice microphoneDevice;
    MicrophoneAuthorization microphone{microphoneDevice};
    AudioSourceManager audioSources{PulseAudioContext::shared()};
    FakeSpeechRecognizers recognizers;
    UserDefaults defaults{SettingsFileWriter::shared(), home.filePath(QStringLiteral("defaults.json"))};
    FakeOpenAIServer server;
    TestStore store{options.storeBusyTimeout};
    FakeOnDeviceLanguageModel onDeviceModel;
    std::unique_ptr<OpenAIManager> openAI;
    std::unique_ptr<MeetingSummaryService> summary;
    NotificationCenter center;
    std::vector<Subscription> observers;
    QList<Notification> posted;
    bool validProviderKey = false;
    std::unique_ptr<RecordingManager> manager;
    std::unique_ptr<RecordingViewModel> session;
    struct Registered {
        Registered(MeetingSummaryService& summary, RecordingManager& manager, DatabaseManager& databaseManager,
                   DatabaseNotifier& notifier)
            : summary(summary), manager(manager), databaseManager(databaseManager), notifier(notifier) {}
        SharedInstance<MeetingSummaryService>::Registration summary;
        SharedInstance<RecordingManager>::Registration manager;
        SharedInstance<DatabaseManager>::Registration databaseManager;
        SharedInstance<DatabaseNotifier>::Registration notifier;
    };
    std::optional<SharedInstance<OpenAIManager>::Registration> registeredOpenAI;
    std::optional<Registered> registered;
    std::optional<SharedInstance<RecordingViewModel>::Registration> registeredSession;

private:
    // What the recognizer says; read on the threads its calls come on.
    struct Speech {
        std::mutex mutex;
        QString prefix;                     // guarded by mutex
        std::chrono::milliseconds delay{0}; // guarded by mutex
    };

    static QString sentenceFor(const QString& audioPath) {
        static const QRegularExpression number(QStringLiteral("_(\\d+)"));
        const QString name = QFileInfo(audioPath).fileName();
        const QString chunk = number.match(name).captured(1);
        if (name.startsWith(QLatin1String("eager_")))
            return QStringLiteral("Speaker is saying ") + chunk;
        if (name.startsWith(QLatin1String("mic_")))
            return QStringLiteral("I said ") + chunk;
        return QStringLiteral("Speaker said ") + chunk;
    }

    std::shared_ptr<Speech> m_speech = std::make_shared<Speech>();
};
