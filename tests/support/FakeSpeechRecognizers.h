#pragma once

#include "platform/SpeechRecognizers.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// One scripted answer of a fake recognizer call: a success (with a text, a
// folder or Whisper's results), a failure with a description, or no answer at
// all until answerWaiting() is called. Answers come on a pool thread, after
// `delay` when one is set.
struct FakeAnswer {
    enum class Kind { succeed, fail, never };
    Kind kind = Kind::succeed;
    QString text;                      // transcription text, or the folder of a download
    QList<QStringList> whisperResults; // Whisper: the segments of each result; empty: one segment `text`
    QString failure;
    std::chrono::milliseconds delay{0};

    static FakeAnswer success(const QString& text = {}, std::chrono::milliseconds delay = {});
    static FakeAnswer whisper(const QList<QStringList>& results);
    static FakeAnswer failed(const QString& description, std::chrono::milliseconds delay = {});
    static FakeAnswer never();
};

// The answers of one kind of call: per file name first, then in order, then the fallback.
// Calls told never to answer wait until answerWaiting(). Thread-safe.
class FakeScript {
public:
    // Makes the fallback answer of one call from its argument. Runs on the calling thread.
    using AnswerMaker = std::function<FakeAnswer(const QString& argument)>;

    void script(const FakeAnswer& answer);
    void scriptFile(const QString& fileName, const FakeAnswer& answer);
    void setFallback(const FakeAnswer& answer);
    void setFallback(AnswerMaker maker);

    // Answers every waiting call now, with `answer` (late answers included).
    void answerWaiting(const FakeAnswer& answer);
    int waitingCount() const;
    // Arguments of every call so far (a path, an id, a folder).
    QStringList calls() const;

    // Records the call and replies with its answer through `reply`.
    void respond(const QString& argument, std::function<void(const FakeAnswer&)> reply);

private:
    mutable std::mutex m_mutex;
    QHash<QString, FakeAnswer> m_byFile;                     // guarded by m_mutex
    QList<FakeAnswer> m_queue;                               // guarded by m_mutex
    AnswerMaker m_fallback;                                  // guarded by m_mutex
    QList<std::function<void(const FakeAnswer&)>> m_waiting; // guarded by m_mutex
    QStringList m_calls;                                     // guarded by m_mutex
};

class FakeWhisperRecognizer : public WhisperRecognizer {
public:
    RecognizerModelState state = RecognizerModelState::loaded;
    FakeScript answers;

    RecognizerModelState modelState() const override { return state; }
    void transcribe(const QString& audioPath, const WhisperDecodingOptions& options,
                    std::function<void(Result<QList<WhisperTranscription>>)> completion) override;
};

class FakeParakeetRecognizer : public ParakeetRecognizer {
public:
    FakeScript answers;

    // The source of every call, in call order.
    QList<ParakeetAudioSource> sources() const;

    void transcribe(const QString& audioPath, ParakeetAudioSource source,
                    std::function<void(Result<QString>)> completion) override;

private:
    mutable std::mutex m_mutex;
    QList<ParakeetAudioSource> m_sources; // guarded by m_mutex
};

// Speech recognizers with scripted downloads, loads and creations. Every
// creation that succeeds yields `whisper` or `parakeet` unless the test scripts
// another instance with nextWhisperRecognizers.
class FakeSpeechRecognizers : public SpeechRecognizers {
public:
    // A Whisper download as it was asked for. A test whose downloads never answer
    // drives them by hand through it: reports progress and completes each one once.
    struct WhisperDownload {
        QString variant;
        QString repository;
        std::function<void(double)> progress;
        std::function<void(Result<QString>)> completion;
    };

    FakeSpeechRecognizers();

    QString repository = QStringLiteral("fake/whisper-models");
    QString modelFolder; // the Whisper model folder; a test points it at a temporary folder
    std::shared_ptr<FakeWhisperRecognizer> whisper = std::make_shared<FakeWhisperRecognizer>();
    std::shared_ptr<FakeParakeetRecognizer> parakeet = std::make_shared<FakeParakeetRecognizer>();

    FakeScript whisperDownloads; // argument: variant id; success text: the folder (default: its place in
                                 // modelFolder)
    QList<double> whisperDownloadProgress{0.5, 1.0};
    FakeScript whisperCreations;  // argument: the model id or "folder:<path>"
    FakeScript parakeetDownloads; // success text: the models' folder
    FakeScript parakeetLoads;     // argument: the folder
    FakeScript parakeetCreations; // argument: the models' folder

    // Instances handed out by the next successful Whisper creations, in order.
    void nextWhisperRecognizers(QList<std::shared_ptr<FakeWhisperRecognizer>> recognizers);
    QList<WhisperRecognizerConfig> whisperConfigs() const;
    QList<WhisperDownload> whisperDownloadRequests() const;

    // Makes a model folder with the marker a present Whisper model has.
    static bool makeModel(const QString& folder, const QByteArray& content = "model");

    QString whisperModelRepository() const override { return repository; }
    QString whisperModelFolder() const override { return modelFolder; }
    void downloadWhisperModel(const QString& variant, const QString& repository,
                              std::function<void(double)> progress,
                              std::function<void(Result<QString>)> completion) override;
    void createWhisperRecognizer(
        const WhisperRecognizerConfig& config,
        std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) override;
    void downloadParakeetModels(bool force, std::function<void(Result<QString>)> completion) override;
    void loadParakeetModels(const QString& folder,
                            std::function<void(Result<ParakeetModels>)> completion) override;
    void createParakeetRecognizer(
        const ParakeetModels& models,
        std::function<void(Result<std::shared_ptr<ParakeetRecognizer>>)> completion) override;

private:
    mutable std::mutex m_mutex;
    QList<std::shared_ptr<FakeWhisperRecognizer>> m_nextWhisper; // guarded by m_mutex
    QList<WhisperRecognizerConfig> m_whisperConfigs;             // guarded by m_mutex
    QList<WhisperDownload> m_whisperDownloads;                   // guarded by m_mutex
};
