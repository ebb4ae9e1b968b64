#include "SpeechTestSupport.h"
#include "audio/AudioSourceManager.h"
#include "audio/RecordingService.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/PulseAudioInputDeviceMonitor.h"
#include "platform/UserDefaults.h"
#include "speech/EngineSpeechRecognizers.h"
#include "support/AudioHarness.h"
#include "support/TemporaryHome.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/RecordingManager.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

// What the Whisper recognizer answered, per file, in the order the answers came.
struct Answers {
    std::mutex mutex;
    QList<std::pair<QString, Result<QList<WhisperTranscription>>>> got;

    QList<std::pair<QString, Result<QList<WhisperTranscription>>>> all() {
        std::lock_guard lock(mutex);
        return got;
    }
};

// The real recognizer, with every answer noted on its way back.
class NotingWhisperRecognizer final : public WhisperRecognizer {
public:
    NotingWhisperRecognizer(std::shared_ptr<WhisperRecognizer> real, std::shared_ptr<Answers> answers)
        : m_real(std::move(real)), m_answers(std::move(answers)) {}
    RecognizerModelState modelState() const override { return m_real->modelState(); }
    void transcribe(const QString& audioPath, const WhisperDecodingOptions& options,
                    std::function<void(Result<QList<WhisperTranscription>>)> completion) override {
        m_real->transcribe(audioPath, options,
                           [answers = m_answers, name = QFileInfo(audioPath).fileName(),
                            completion = std::move(completion)](Result<QList<WhisperTranscription>> answer) {
                               {
                                   std::lock_guard lock(answers->mutex);
                                   answers->got.append({name, answer});
                               }
                               completion(std::move(answer));
                           });
    }

private:
    std::shared_ptr<WhisperRecognizer> m_real;
    std::shared_ptr<Answers> m_answers;
};

// The machine's recognizers, with Whisper answers noted.
class NotingRecognizers final : public SpeechRecognizers {
public:
    explicit NotingRecognizers(std::shared_ptr<Answers> answers) : m_answers(std::move(answers)) {}
    EngineSpeechRecognizers engine;

    QString whisperModelRepository() const override { return engine.whisperModelRepository(); }
    QString whisperModelFolder() const override { return engine.whisperModelFolder(); }
    void downloadWhisperModel(const QString& variant, const QString& repository,
                              std::function<void(double)> progress,
                              std::function<void(Result<QString>)> completion) override {
        engine.downloadWhisperModel(variant, repository, std::move(progress), std::move(completion));
    }
    void createWhisperRecognizer(
        const WhisperRecognizerConfig& config,
        std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) override {
        engine.createWhisperRecognizer(config, [answers = m_answers, completion = std::move(completion)](
                                                   Result<std::shared_ptr<WhisperRecognizer>> created) {
            if (!created) {
                completion(created.error());
                return;
            }
            completion(std::shared_ptr<WhisperRecognizer>(
                std::make_shared<NotingWhisperRecognizer>(created.value(), answers)));
        });
    }
    void downloadParakeetModels(bool force, std::function<void(Result<QString>)> completion) override {
        engine.downloadParakeetModels(force, std::move(completion));
    }
    void loadParakeetModels(const QString& folder,
                            std::function<void(Result<ParakeetModels>)> completion) override {
        engine.loadParakeetModels(folder, std::move(completion));
    }
    void createParakeetRecognizer(
        const ParakeetModels& models,
        std::function<void(Result<std::shared_ptr<ParakeetRecognizer>>)> completion) override {
        engine.createParakeetRecognizer(models, std::move(completion));
    }

private:
    std::shared_ptr<Answers> m_answers;
};

// The chunk index of a final chunk file of `source` ("system" or "mic"), or -1.
int finalChunkIndex(const QString& fileName, const QString& source) {
    const auto match =
        QRegularExpression(QStringLiteral("^%1_audio_(\\d+)\\.wav$").arg(source)).match(fileName);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// A meeting recorded from the test sound server with the local Whisper method:
// every chunk goes through the real engine in its worker process (with the
// scripted model, which always says "Hello world.") and comes back in order.
class tst_LocalTranscriptionEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void speechComesBackInChunkOrder() {
        TemporaryHome home;
        AudioHarness audio;
        QVERIFY(audio.isReady());
        const QString models = home.filePath("fixtures");
        const QString generated = makeSpeechFixtures(models);
        QVERIFY2(generated.isEmpty(), qPrintable(generated));

        auto answers = std::make_shared<Answers>();
        NotingRecognizers recognizers(answers);
        const QDir model(QDir(recognizers.whisperModelFolder()).filePath("whisper-tiny"));
        QVERIFY(QDir().mkpath(model.path()));
        for (const auto& name : QDir(QDir(models).filePath("whisper-en")).entryList(QDir::Files)) {
            QVERIFY(QFile::copy(QDir(models).filePath("whisper-en/" + name), model.filePath(name)));
        }
        QFile marker(model.filePath("AudioEncoder.mlmodelc"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();

        UserDefaults defaults(home.filePath("defaults.json"));
        defaults.set(QStringLiteral("transcriptionMethod"), QStringLiteral("Whisper (Local)"));
        defaults.set(QStringLiteral("whisperKitModelSize"), QStringLiteral("whisper-tiny"));
        defaults.set(QStringLiteral("chunkDurationSeconds"), 5);
        AudioSourceManager sources;
        PulseAudioInputDeviceMonitor inputDevice;
        MicrophoneAuthorization microphone(inputDevice);
        RecordingManager manager(
            defaults, sources, recognizers, microphone, [] { return false; },
            [&recognizers](RecordingManager::TranscriptionServiceSetup setup) {
                CombinedTranscriptionService::Collaborators collaborators;
                collaborators.recognizers = &recognizers;
                collaborators.keySource =
                    OpenAIKeySource{[] { return std::optional<QString>(); }, [] { return false; }};
                return CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback,
                                                            setup.method, setup.whisperKitModelSize,
                                                            std::nullopt, collaborators);
            });
        QTRY_VERIFY_WITH_TIMEOUT(manager.transcriptionModelLoaded(), 30000);

        const QString speech = audio.speech(QStringLiteral(
            "We agreed to move the launch to Friday. Marketing prepares the announcement, engineering "
            "freezes the "
            "release branch on Wednesday, and support gets the notes on Thursday morning. Then we review."));
        std::optional<Result<void>> started;
        manager.startRecording(false, [&started](Result<void> outcome) { started = outcome; });
        QTRY_VERIFY(started.has_value());
        QVERIFY(started->ok());
        std::unique_ptr<QProcess> system(audio.play(speech, QStringLiteral("bq_speakers")));
        std::unique_ptr<QProcess> mic(audio.play(speech, QStringLiteral("bq_mic_feed")));

        const auto answeredChunks = [&answers](const QString& source) {
            int count = 0;
            for (const auto& answer : answers->all()) {
                count += finalChunkIndex(answer.first, source) >= 0;
            }
            return count;
        };
        QTRY_VERIFY_WITH_TIMEOUT(answeredChunks("system") >= 3 && answeredChunks("mic") >= 3, 60000);
        bool stopped = false;
        manager.stopRecording([&stopped] { stopped = true; });
        QTRY_VERIFY(stopped);
        system->kill();
        mic->kill();
        system->waitForFinished();
        mic->waitForFinished();

        // Every file, snapshots included, was answered by the engine; the chunk
        // files of each source in chunk order.
        for (const auto& [name, answer] : answers->all()) {
            QVERIFY2(answer.ok(),
                     qPrintable(name + ": " + (answer.ok() ? QString() : answer.error().description)));
            QCOMPARE(answer.value().size(), 1);
            QCOMPARE(answer.value().first().segmentTexts, QStringList{"Hello world."});
        }
        for (const QString source : {"system", "mic"}) {
            int expected = 0;
            for (const auto& answer : answers->all()) {
                const int index = finalChunkIndex(answer.first, source);
                if (index >= 0) {
                    QCOMPARE(index, expected++);
                }
            }
            QVERIFY(expected >= 3);
        }
        // The first chunk's texts reach the meeting; later ones repeat its words
        // exactly and are cut as overlap by the result handling.
        QVERIFY(!manager.error().has_value());
        QStringList finals;
        for (const auto& result : manager.transcriptions()) {
            if (!result.isEager) {
                QCOMPARE(result.text, QStringLiteral("Hello world."));
                finals.append(result.id());
            }
        }
        QCOMPARE(finals, (QStringList{"0-system-final", "0-mic-final"}));
    }
};

QTEST_GUILESS_MAIN(tst_LocalTranscriptionEndToEnd)
#include "tst_LocalTranscriptionEndToEnd.moc"
