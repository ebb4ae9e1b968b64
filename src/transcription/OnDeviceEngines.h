#pragma once

#include "EngineResult.h"

#include "platform/SpeechRecognizers.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QUrl;

// The on-device recognizers of the transcription service: loads the selected
// Whisper model (only once it is downloaded: the user asks for that download)
// and the Parakeet models, knows which of them are ready, and starts one file
// on one of them.
//
// After a failed load (a model that can't be downloaded while offline), the
// loads that chunks ask for wait: 2 s after the first failure, twice as long
// after each further one, up to a minute; a success, another Whisper model or
// a load the user asked for (loadNow) starts again without waiting.
//
// Threads: the readers and transcribeFile() may be called on any thread; loads
// are started and answered on the main thread, where the events are reported.
// Recognizer answers hold the engines weakly: once dropped they report nothing.
class OnDeviceEngines : public std::enable_shared_from_this<OnDeviceEngines> {
public:
    enum class Engine { whisper, parakeet };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds firstRetryDelay{2000};
    static constexpr std::chrono::milliseconds longestRetryDelay{60000};

    // Reported on the main thread: each change of the loading model's state,
    // and a load that failed (once the state is reset), with a message in the
    // user's words; the engine's own reason goes to the log.
    struct Events {
        std::function<void(RecognizerModelState)> stateChanged;
        std::function<void(const TranscriptionError&)> loadFailed;
    };

    // `modelFolder`, when given, is where the Whisper model is loaded from.
    // `now` tells the time the waits after a failure are measured on.
    static std::shared_ptr<OnDeviceEngines>
    create(SpeechRecognizers& recognizers, const QString& whisperModel, std::optional<QString> modelFolder,
           std::chrono::milliseconds recognizerTimeout, Events events, Clock now = std::chrono::steady_clock::now);

    bool ready(Engine engine) const;
    // Starts loading the engine's model unless it is loaded, loading, or
    // waiting after a failed load.
    void load(Engine engine);
    // As load(), without waiting after a failure: the user asked for the model.
    // Asked while a load runs, the model is loaded once more should that load fail.
    void loadNow(Engine engine);
    // Forgets a loaded Whisper model of another id; false when `id` is already
    // the selected one. A load of an earlier id that ends later is dropped.
    bool selectWhisperModel(const QString& id);

    // Starts one file on the engine's recognizer; false when it has none loaded.
    bool transcribeFile(Engine engine, const QUrl& file, const QString& source, EngineCompletion completion);

    QString whisperModel() const;
    bool whisperLoaded() const;
    bool isLoadingWhisper() const;
    bool parakeetLoaded() const;
    bool isLoadingParakeet() const;

private:
    // When a failed engine may load again.
    struct Backoff {
        std::chrono::milliseconds delay{0};
        std::optional<std::chrono::steady_clock::time_point> retryAt;

        bool waits(std::chrono::steady_clock::time_point now) const { return retryAt && now < *retryAt; }
        void failed(std::chrono::steady_clock::time_point now);
        void reset() { *this = {}; }
    };

    OnDeviceEngines(SpeechRecognizers& recognizers, const QString& whisperModel,
                    std::optional<QString> modelFolder, std::chrono::milliseconds recognizerTimeout,
                    Events events, Clock now);

    void loadWhisper();
    // The folder of the Whisper model `id` when it is on disk.
    std::optional<QString> downloadedWhisperFolder(const QString& id) const;
    void loadParakeet();
    void installWhisper(const QString& id, const Result<std::shared_ptr<WhisperRecognizer>>& result);
    void installParakeet(const ParakeetModels& models,
                         const Result<std::shared_ptr<ParakeetRecognizer>>& result);
    // `downloading`: the model's download failed, not its load.
    void failParakeet(const Error& error, bool downloading);
    // Runs `work` on the main thread while the engines still exist.
    void onMain(std::function<void(OnDeviceEngines&)> work);

    SpeechRecognizers& m_recognizers;
    const std::optional<QString> m_modelFolder;
    const std::chrono::milliseconds m_recognizerTimeout;
    const Events m_events;
    const Clock m_now;

    mutable std::mutex m_mutex;
    QString m_whisperModel;                              // guarded by m_mutex
    std::shared_ptr<WhisperRecognizer> whisperPipeline;  // guarded by m_mutex
    bool m_whisperLoaded = false;                        // guarded by m_mutex
    bool m_isLoadingWhisper = false;                     // guarded by m_mutex
    std::shared_ptr<ParakeetRecognizer> fluidAsrManager; // guarded by m_mutex
    std::optional<ParakeetModels> fluidModels;           // guarded by m_mutex
    bool m_parakeetLoaded = false;                       // guarded by m_mutex
    bool m_isLoadingParakeet = false;                    // guarded by m_mutex
    Backoff m_whisperBackoff;                            // guarded by m_mutex
    Backoff m_parakeetBackoff;                           // guarded by m_mutex
    // Asked for by the user while a load ran: loaded again should it fail.
    bool m_whisperAskedAgain = false;                    // guarded by m_mutex
    bool m_parakeetAskedAgain = false;                   // guarded by m_mutex
};
