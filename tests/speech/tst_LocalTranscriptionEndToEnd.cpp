#include "SpeechTestSupport.h"
#include "audio/AudioSourceManager.h"
#include "audio/RecordingService.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/PulseAudioContext.h"
#include "platform/PulseAudioInputDeviceMonitor.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "speech/EngineSpeechRecognizers.h"
#include "support/AudioHarness.h"
#include "support/LoggedLines.h"
#include "support/TemporaryHome.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/OnDeviceEngines.h"
#include "transcription/RecordingManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    NotingRecognizers(std::shared_ptr<Answers> answers, const EngineSpeechRecognizers::Options& options)
        : engine(options), m_answers(std::move(answers)) {}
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

// The indexes of the final chunks of `source` in the order they were answered.
QList<int> answeredChunks(Answers& answers, const QString& source) {
    QList<int> indexes;
    for (const auto& answer : answers.all()) {
        const int index = finalChunkIndex(answer.first, source);
        if (index >= 0) {
            indexes.append(index);
        }
    }
    return indexes;
}

// Whether the final chunks of `source` were answered as 0, 1, 2, ...
bool answeredInChunkOrder(Answers& answers, const QString& source) {
    const QList<int> indexes = answeredChunks(answers, source);
    for (int i = 0; i < indexes.size(); ++i) {
        if (indexes[i] != i) {
            return false;
        }
    }
    return true;
}

// A recording manager set up for the local Whisper method with the scripted
// English-only model, its Whisper answers and every error it showed noted.
struct LocalMeeting {
    LocalMeeting(const QString& defaultsFile, const QString& fixtures,
                 const EngineSpeechRecognizers::Options& options)
        : recognizers(answers, options), defaults(SettingsFileWriter::shared(), defaultsFile),
          sources(PulseAudioContext::shared()), inputDevice(PulseAudioContext::shared()),
          microphone(inputDevice) {
        const QDir model(QDir(recognizers.whisperModelFolder()).filePath("whisper-tiny"));
        QDir().mkpath(model.path());
        for (const auto& name : QDir(QDir(fixtures).filePath("whisper-en")).entryList(QDir::Files)) {
            QFile::copy(QDir(fixtures).filePath("whisper-en/" + name), model.filePath(name));
        }
        QFile marker(model.filePath("AudioEncoder.mlmodelc"));
        marker.open(QIODevice::WriteOnly);
        marker.close();
        defaults.set(QStringLiteral("transcriptionMethod"), QStringLiteral("Whisper (Local)"));
        defaults.set(QStringLiteral("whisperKitModelSize"), QStringLiteral("whisper-tiny"));
        defaults.set(QStringLiteral("chunkDurationSeconds"), 5);
        manager = std::make_unique<RecordingManager>(
            defaults, sources, recognizers, microphone, [] { return false; },
            [this](RecordingManager::TranscriptionServiceSetup setup) {
                const CombinedTranscriptionService::Collaborators collaborators{
                    .recognizers = recognizers,
                    .keySource = OpenAIKeySource{.apiKey = [] { return std::optional<QString>(); },
                                                 .hasValidAPIKey = [] { return false; }}};
                return CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback,
                                                            setup.method, setup.whisperKitModelSize,
                                                            std::nullopt, collaborators);
            });
        // Stopping clears the error, so it is caught as it comes.
        errorSubscription = manager->error.subscribe([this](const std::optional<Error>& error) {
            if (error) {
                errors.append(error->description);
            }
        });
    }

    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    NotingRecognizers recognizers;
    UserDefaults defaults;
    AudioSourceManager sources;
    PulseAudioInputDeviceMonitor inputDevice;
    MicrophoneAuthorization microphone;
    std::unique_ptr<RecordingManager> manager;
    QStringList errors;
    Subscription errorSubscription;
};

} // namespace

// A meeting recorded from the test sound server with the local Whisper method:
// every chunk goes through the real engine in its worker process (with the
// scripted model, which always says "Hello world.") and comes back in order.
class tst_LocalTranscriptionEndToEnd : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<AudioHarness> m_audio;
    QString m_fixtures;

    // A meeting of its own for the running test, on the scripted models.
    std::unique_ptr<LocalMeeting> newMeeting(const EngineSpeechRecognizers::Options& options) const {
        return std::make_unique<LocalMeeting>(
            m_home->filePath(QStringLiteral("%1.json").arg(QTest::currentTestFunction())), m_fixtures,
            options);
    }

    // Records speech played into both sources until three chunks of each have
    // been answered.
    void record(LocalMeeting& meeting) {
        QTRY_VERIFY_WITH_TIMEOUT(meeting.manager->transcriptionModelLoaded(), 30000);
        const QString speech = m_audio->speech(QStringLiteral(
            "We agreed to move the launch to Friday. Marketing prepares the announcement, engineering "
            "freezes the "
            "release branch on Wednesday, and support gets the notes on Thursday morning. Then we review."));
        std::optional<Result<void>> started;
        meeting.manager->startRecording(false, [&started](Result<void> outcome) { started = outcome; });
        QTRY_VERIFY(started.has_value());
        QVERIFY(started->ok());
        std::unique_ptr<QProcess> system(m_audio->play(speech, QStringLiteral("bq_speakers")));
        std::unique_ptr<QProcess> mic(m_audio->play(speech, QStringLiteral("bq_mic_feed")));
        QTRY_VERIFY_WITH_TIMEOUT(answeredChunks(*meeting.answers, "system").size() >= 3 &&
                                     answeredChunks(*meeting.answers, "mic").size() >= 3,
                                 60000);
        bool stopped = false;
        meeting.manager->stopRecording([&stopped] { stopped = true; });
        QTRY_VERIFY(stopped);
        system->kill();
        mic->kill();
        system->waitForFinished();
        mic->waitForFinished();
    }

    // The ids of the final results that reached the meeting, each "Hello world.".
    static QStringList finalResults(const LocalMeeting& meeting) {
        QStringList finals;
        for (const auto& result : meeting.manager->transcriptions()) {
            if (!result.isEager) {
                if (result.text != QStringLiteral("Hello world.")) {
                    return {result.text};
                }
                finals.append(result.id());
            }
        }
        finals.sort();
        return finals;
    }

private slots:
    void initTestCase() {
        m_home = std::make_unique<TemporaryHome>();
        m_audio = std::make_unique<AudioHarness>();
        QVERIFY(m_audio->isReady());
        m_fixtures = m_home->filePath("fixtures");
        const QString generated = makeSpeechFixtures(m_fixtures);
        QVERIFY2(generated.isEmpty(), qPrintable(generated));
    }

    // A Whisper model on disk whose encoder is damaged, loaded by the real
    // engine in its worker: the user reads plain words and what to do; the
    // engine's own reason, which names the file, is in the log.
    void aDamagedModelIsToldInPlainWords() {
        const QDir model(m_home->filePath(QStringLiteral("damaged-whisper")));
        QVERIFY(QDir().mkpath(model.path()));
        QString encoder;
        for (const auto& name : QDir(QDir(m_fixtures).filePath("whisper-en")).entryList(QDir::Files)) {
            QVERIFY(QFile::copy(QDir(m_fixtures).filePath("whisper-en/" + name), model.filePath(name)));
            if (name.contains(QLatin1String("encoder")))
                encoder = model.filePath(name);
        }
        QFile damaged(encoder);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray("not a model, cut short by a failed download").repeated(64));
        damaged.close();

        LoggedLines log;
        EngineSpeechRecognizers recognizers;
        QStringList told;
        const auto engines = OnDeviceEngines::create(
            recognizers, QStringLiteral("whisper-tiny"), model.path(), std::chrono::minutes(5),
            {.stateChanged = [](RecognizerModelState) {},
             .loadFailed = [&told](const TranscriptionError& error) { told.append(error.message()); }});
        engines->load(OnDeviceEngines::Engine::whisper);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 30000);
        QCOMPARE(told.first(), QStringLiteral("The Whisper model is on this computer but could not be loaded; its "
                                              "files may be damaged. Download it again, or choose another model."));
        QVERIFY2(log.contains(QStringLiteral("The Whisper model could not be loaded: ")) &&
                     log.contains(QFileInfo(encoder).fileName()),
                 log.lines().join('\n').constData());
    }

    void speechComesBackInChunkOrder() {
        const auto meeting = newMeeting(EngineSpeechRecognizers::defaultOptions());
        record(*meeting);
        if (QTest::currentTestFailed()) {
            return;
        }

        // Every file, snapshots included, was answered by the engine; the chunk
        // files of each source in chunk order.
        for (const auto& [name, answer] : meeting->answers->all()) {
            QVERIFY2(answer.ok(),
                     qPrintable(name + ": " + (answer.ok() ? QString() : answer.error().description)));
            QCOMPARE(answer.value().size(), 1);
            QCOMPARE(answer.value().first().segmentTexts, QStringList{"Hello world."});
        }
        for (const QString source : {"system", "mic"}) {
            QVERIFY2(answeredInChunkOrder(*meeting->answers, source), qPrintable(source));
        }
        // The first chunk's texts reach the meeting; later ones repeat its words
        // exactly and are cut as overlap by the result handling.
        QCOMPARE(meeting->errors, QStringList());
        QCOMPARE(finalResults(*meeting), (QStringList{"0-mic-final", "0-system-final"}));
    }

    void workerCrashFailsOneChunkAndTheMeetingGoesOn() {
        // The first worker crashes on the first whole chunk (5 s of audio; the
        // snapshot before it holds 3 s): system chunk 0, as the system file of a
        // chunk goes before its microphone file.
        auto options = EngineSpeechRecognizers::defaultOptions();
        const QString wrapper = m_home->filePath("dying-worker.sh");
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nexec /usr/bin/python3 '%1' '%2' '%3' 4\n")
                         .arg(QStringLiteral(BQ_DYING_WORKER_SCRIPT), options.worker.program,
                              m_home->filePath("worker-died"))
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        options.worker.program = wrapper;

        const auto meeting = newMeeting(options);
        record(*meeting);
        if (QTest::currentTestFailed()) {
            return;
        }

        for (const QString source : {"system", "mic"}) {
            QVERIFY2(answeredInChunkOrder(*meeting->answers, source), qPrintable(source));
        }
        for (const auto& [name, answer] : meeting->answers->all()) {
            if (name == QStringLiteral("system_audio_0.wav")) {
                QVERIFY(!answer.ok());
                QVERIFY2(answer.error().description.contains("The speech engine crashed."),
                         qPrintable(answer.error().description));
            } else {
                QVERIFY2(answer.ok(),
                         qPrintable(name + ": " + (answer.ok() ? QString() : answer.error().description)));
            }
        }
        // The failed chunk, and only it, reached the manager's error.
        QCOMPARE(meeting->errors.size(), 1);
        QVERIFY2(meeting->errors.first().contains("The speech engine crashed."),
                 qPrintable(meeting->errors.first()));
        // With the system text of chunk 0 lost, chunk 1's is the first to reach the meeting.
        QCOMPARE(finalResults(*meeting), (QStringList{"0-mic-final", "1-system-final"}));
    }
};

QTEST_GUILESS_MAIN(tst_LocalTranscriptionEndToEnd)
#include "tst_LocalTranscriptionEndToEnd.moc"
