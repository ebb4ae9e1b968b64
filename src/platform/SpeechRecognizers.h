#pragma once

#include "Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The on-device speech recognizers (a Whisper-family one and a Parakeet one) as
// the transcription code calls them. Every operation is asynchronous: its
// completion runs exactly once, on any thread, and may come after the caller has
// gone, so completions hold what they need. A recognizer may live in another
// process that can die or hang; that reaches the caller as a failed completion of
// the calls it affects, never as a crash of the caller.

enum class RecognizerModelState { unloading, unloaded, loading, loaded, prewarming, prewarmed, downloading, downloaded };

// How a Whisper recognizer is created: from a model folder on disk, or from a
// model id that the recognizer fetches into its default location first.
struct WhisperRecognizerConfig {
    std::optional<QString> model;
    std::optional<QString> modelFolder;
    bool verbose = true;
    bool prewarm = false;
    bool load = true;
    bool download = true;
};

// The decoding options passed with every file.
struct WhisperDecodingOptions {
    bool verbose = false;
    bool translate = false;
    std::optional<QString> language;
    float temperature = 0.2f;
    float temperatureIncrementOnFallback = 0.2f;
    int temperatureFallbackCount = 5;
    int sampleLength = 224;
    int topK = 5;
    bool usePrefillPrompt = true;
    bool usePrefillCache = true;
    bool skipSpecialTokens = true;
    bool withoutTimestamps = true;
    bool wordTimestamps = false;
    bool suppressBlank = true;
    float compressionRatioThreshold = 2.4f;
    float logProbThreshold = -1.0f;
    float firstTokenLogProbThreshold = -1.5f;
    float noSpeechThreshold = 0.6f;
    int concurrentWorkerCount = 16;
};

// One transcription result of a Whisper recognizer: its segments' texts in order.
struct WhisperTranscription {
    QStringList segmentTexts;
};

class WhisperRecognizer {
public:
    virtual ~WhisperRecognizer() = default;

    virtual RecognizerModelState modelState() const = 0;

    // Several files may be in flight at once; each completion carries its own
    // file's answer.
    virtual void transcribe(const QString& audioPath, const WhisperDecodingOptions& options,
                            std::function<void(Result<QList<WhisperTranscription>>)> completion) = 0;
};

enum class ParakeetAudioSource { microphone, system };

// A loaded Parakeet model set, ready to initialize a recognizer with.
struct ParakeetModels {
    QString folder;
};

class ParakeetRecognizer {
public:
    virtual ~ParakeetRecognizer() = default;

    // Several files may be in flight at once; the answer's text is used as it is.
    virtual void transcribe(const QString& audioPath, ParakeetAudioSource source,
                            std::function<void(Result<QString>)> completion) = 0;
};

// The facility that downloads models and creates recognizers.
class SpeechRecognizers {
public:
    virtual ~SpeechRecognizers() = default;

    // The model hub repository the Whisper models come from (owner/name).
    virtual QString whisperModelRepository() const = 0;
    // Documents/huggingface/models/<repository>: one folder per model variant id;
    // a model is present when its folder holds "AudioEncoder.mlmodelc".
    virtual QString whisperModelFolder() const = 0;

    // Downloads one Whisper model variant; progress is the fraction of the whole
    // model done (0 to 1, only growing), reported on any thread. Yields the folder
    // the model was put in.
    virtual void downloadWhisperModel(const QString& variant, const QString& repository,
                                      std::function<void(double)> progress,
                                      std::function<void(Result<QString>)> completion) = 0;

    // Yields a recognizer with its model loaded, ready to transcribe.
    virtual void createWhisperRecognizer(const WhisperRecognizerConfig& config,
                                         std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) = 0;

    // Parakeet v3: download to the default location (yields the models' folder),
    // load the models from there, create a recognizer initialized with them.
    // A failed download is told in the user's words (its cause and what to do);
    // a failed load or creation in the engine's, for the log.
    virtual void downloadParakeetModels(bool force, std::function<void(Result<QString>)> completion) = 0;
    virtual void loadParakeetModels(const QString& folder, std::function<void(Result<ParakeetModels>)> completion) = 0;
    virtual void createParakeetRecognizer(const ParakeetModels& models,
                                          std::function<void(Result<std::shared_ptr<ParakeetRecognizer>>)> completion) = 0;

    // The recognizers the application registered (SharedInstance).
    static SpeechRecognizers& shared();
};
