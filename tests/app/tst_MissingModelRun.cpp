// The application with Whisper chosen and its model unusable: not on this
// computer, or there but failing to load. The meeting's screen says so as the
// meeting starts, with the one step that gets the model; the meeting records
// and is saved without words, each chunk kept unanswered; once the user has
// got the model (the download from the settings, or Try Again after the
// model's files were put in place) every chunk's words are added to that
// meeting, without a restart. The application object runs in this process on
// a private X display, with a model hub of the test's own; each case is its
// own process (one ctest entry per function), since the notes store and the
// settings are opened once per process.
#include "DesktopRun.h"
#include "ProgramSpeech.h"
#include "StoredMeetings.h"

#include "app/AppController.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "platform/Paths.h"
#include "session/RecordingViewModel.h"
#include "speech/SpeechTestSupport.h"
#include "support/AudioHarness.h"
#include "support/FakeModelHub.h"
#include "transcription/ChunkLedger.h"
#include "transcription/RecordingManager.h"
#include "ui/meeting/TranscriptionHoldBanner.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

constexpr int waitMs = 60000;
const QString model = QStringLiteral("whisper-tiny");
// How the window names it: as the transcription settings' menu does.
const QString modelTitle = QStringLiteral("\u201cTiny\u201d");

QString settingsPath() { return QDir::home().filePath(QStringLiteral(".config/BrindleQuorum/defaults.json")); }
QString storePath() { return QDir::home().filePath(QStringLiteral("Documents/BrindleQuorum/notes.sqlite")); }

// Where the application keeps the chosen Whisper model.
QString modelFolder() {
    return QDir(Paths::userDocumentsDirectory())
        .filePath(QStringLiteral("huggingface/models/csukuangfj/sherpa-onnx-whisper/") + model);
}

// The scripted Whisper model's files under the names the hub gives the chosen model's.
QMap<QString, QString> modelFiles(const QString& fixtures) {
    const QDir whisper(fixtures + QStringLiteral("/whisper-en"));
    return {{QStringLiteral("tiny-encoder.int8.onnx"), whisper.filePath(QStringLiteral("fixture-encoder.onnx"))},
            {QStringLiteral("tiny-decoder.int8.onnx"), whisper.filePath(QStringLiteral("fixture-decoder.onnx"))},
            {QStringLiteral("tiny-tokens.txt"), whisper.filePath(QStringLiteral("fixture-tokens.txt"))}};
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The banner of the meeting's screen, while it shows.
TranscriptionHoldBanner* shownHold(MainWindow* window) {
    for (auto* banner : window->findChildren<TranscriptionHoldBanner*>())
        if (banner->isVisible())
            return banner;
    return nullptr;
}

QString holdText(TranscriptionHoldBanner* banner) {
    auto* text = banner ? banner->findChild<QLabel*>(QStringLiteral("transcriptionHoldText")) : nullptr;
    return text ? text->text() : QString();
}

// The banner's button of that name, while it shows.
QAbstractButton* holdAction(TranscriptionHoldBanner* banner,
                            const QString& name = QStringLiteral("transcriptionHoldAction")) {
    auto* action = banner ? banner->findChild<QAbstractButton*>(name) : nullptr;
    return action && action->isVisible() ? action : nullptr;
}

const QString retryButton = QStringLiteral("transcriptionHoldRetry");
const QString downloadAgainButton = QStringLiteral("transcriptionHoldDownloadAgain");

QAbstractButton* visibleButton(MainWindow* window, const QString& name) {
    for (auto* button : window->findChildren<QAbstractButton*>(name))
        if (button->isVisible())
            return button;
    return nullptr;
}

// How many final microphone results of the engine the stored transcript has of each chunk.
QMap<qint64, int> microphoneWords(const QString& structured) {
    QMap<qint64, int> words;
    for (const auto& element : QJsonDocument::fromJson(structured.toUtf8()).array()) {
        const QJsonObject result = element.toObject();
        if (result.value("source").toString() == QLatin1String("mic") && !result.value("isEager").toBool() &&
            result.value("text").toString().startsWith(QLatin1String("Words ")))
            ++words[qint64(result.value("chunkIndex").toDouble())];
    }
    return words;
}

// Every chunk the meeting recorded has its words in it, once, and no other chunk.
bool holdsEveryChunkOnce(const StoredMeetings::Meeting& meeting) {
    QMap<qint64, int> expected;
    for (const auto& chunk : meeting.recordedChunks())
        expected[chunk.chunkIndex] = 1;
    return !expected.isEmpty() && microphoneWords(meeting.structuredTranscript) == expected;
}

} // namespace

// The scripted models, a hub that holds the chosen Whisper model, and an
// engine that answers each file with words of its own, as the application's
// services find them when they are made. Empty when all is in place, else why not.
static QString prepareSpeech(const QString& fixtures) {
    const QString generated = makeSpeechFixtures(fixtures);
    if (!generated.isEmpty())
        return generated;
    auto* hub = new FakeModelHub(QCoreApplication::instance());
    const auto files = modelFiles(fixtures);
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        hub->serve(QStringLiteral("/csukuangfj/sherpa-onnx-whisper-tiny/resolve/main/") + file.key(),
                   contents(file.value()));
    qputenv("BQ_MODEL_HUB_URL", hub->url().toString().toUtf8());
    // No hold file: the engine answers at once.
    if (!ProgramSpeech::wrapWorker(QDir::homePath(), QStringLiteral(BQ_HELD_WORKER_SCRIPT),
                                     {QDir::home().filePath(QStringLiteral("never-held"))}))
        return QStringLiteral("The speech worker could not be wrapped");
    return {};
}

class tst_MissingModelRun : public QObject {
    Q_OBJECT
public:
    tst_MissingModelRun(AudioHarness& audio, const QString& fixtures, const QString& speechProblem)
        : m_audio(audio), m_fixtures(fixtures), m_speechProblem(speechProblem) {}

private:
    AudioHarness& m_audio;
    const QString m_fixtures;
    const QString m_speechProblem;
    QString m_speech;

    // An onboarded user who chose Whisper's "whisper-tiny" and 5 s chunks;
    // `broken`: the model is on disk, marked complete, without its files.
    void prepare(bool broken) {
        if (broken)
            QVERIFY(writeFile(QDir(modelFolder()).filePath(QStringLiteral("AudioEncoder.mlmodelc")), "present"));
        QVERIFY2(m_speechProblem.isEmpty(), qPrintable(m_speechProblem));
        QVERIFY(writeFile(settingsPath(),
                          QJsonDocument(QJsonObject{{QStringLiteral("onboardingComplete"), true},
                                                    {QStringLiteral("transcriptionMethod"),
                                                     QStringLiteral("Whisper (Local)")},
                                                    {QStringLiteral("whisperKitModelSize"), model},
                                                    {QStringLiteral("chunkDurationSeconds"), 5}})
                              .toJson()));
        m_speech = m_audio.speech(QStringLiteral("We agreed to ship the launch on Friday. ").repeated(16));
        QVERIFY(!m_speech.isEmpty());
    }

    // Records a meeting of three chunks (5 s, 5 s and the one Stop closes)
    // while the model can't transcribe, and checks what the window says as it
    // starts; `beforeStop` runs once two chunks have ended. The banner's text
    // once the meeting is saved; empty when it was not.
    QString recordWithoutModel(AppController& controller, MainWindow* window, RecordingViewModel& session,
                               const QString& says, const std::function<void()>& beforeStop = {}) {
        auto& manager = RecordingManager::shared();
        controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::startRecording);
        if (!QTest::qWaitFor([&] { return session.isRecording() && m_audio.recordStreamCount() >= 2; }, waitMs))
            return {};
        // Told as it starts, before any chunk was tried.
        TranscriptionHoldBanner* banner = nullptr;
        if (!QTest::qWaitFor([&] { return (banner = shownHold(window)) != nullptr; }, waitMs) ||
            manager.currentChunkIndex() != 0)
            return {};
        const QString text = holdText(banner);
        qInfo("told as the meeting started: %s", qPrintable(text));
        if (!text.contains(says) || !text.contains(modelTitle) ||
            !text.startsWith(QStringLiteral("This meeting's words are not being transcribed")))
            return {};
        std::unique_ptr<QProcess> talking(m_audio.play(m_speech, QStringLiteral("bq_mic_feed")));
        // Stopped while the user speaks: each of the three chunks holds speech.
        const bool recorded = QTest::qWaitFor([&] { return manager.currentChunkIndex() >= 2; }, waitMs);
        if (recorded && beforeStop)
            beforeStop();
        // The chunk Stop closes holds a second of speech at least.
        const auto intoChunk = [&] { return manager.recordingDuration() - 5.0 * manager.currentChunkIndex(); };
        (void)QTest::qWaitFor([&] { return manager.recordingDuration() >= 11.0 && intoChunk() >= 1.0; }, waitMs);
        controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::stopRecording);
        const bool saved =
            QTest::qWaitFor([&] { return !session.isRecording() && !session.activeMeetingNoteId(); }, waitMs);
        talking->kill();
        talking->waitForFinished();
        return recorded && saved ? text : QString();
    }

    // Puts the scripted model's files in the model's folder.
    void placeModel() {
        const auto files = modelFiles(m_fixtures);
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QVERIFY(QFile::copy(file.value(), QDir(modelFolder()).filePath(file.key())));
    }

    // The window once its content is built and, for a broken model, the model failed to load.
    static MainWindow* startedWindow(AppController& controller, bool broken) {
        MainWindow* window = DesktopRun::shownWindow(controller);
        if (window && broken &&
            !QTest::qWaitFor([] { return RecordingManager::shared().modelLoadFailure().has_value(); }, waitMs))
            return nullptr;
        return window;
    }

    // The saved meeting has no words yet and each of its chunks waits, its sound on disk.
    static void savedWithoutWords() {
        const auto saved = StoredMeetings::read(storePath()).newest;
        QVERIFY(saved.transcript.trimmed().isEmpty());
        const auto chunks = saved.recordedChunks();
        QVERIFY2(chunks.size() >= 3, qPrintable(saved.recordingPath));
        for (const auto& chunk : chunks) {
            QVERIFY(!chunk.answered);
            QVERIFY(QFile::exists(QDir(saved.recordingPath).filePath(QStringLiteral("mic_audio_%1.wav").arg(chunk.file))));
        }
    }

    // Once the model is ready the meeting holds every chunk's words once, and the banner has gone.
    static void wordsArrive(MainWindow* window, const StoredMeetings::Meeting& before) {
        QElapsedTimer arriving;
        arriving.start();
        QTRY_VERIFY_WITH_TIMEOUT(StoredMeetings::read(storePath()).newest.everyChunkAnswered(), waitMs);
        const auto after = StoredMeetings::read(storePath());
        QCOMPARE(after.count, 1);
        QVERIFY2(holdsEveryChunkOnce(after.newest), qPrintable(after.newest.structuredTranscript));
        QVERIFY(!after.newest.transcript.trimmed().isEmpty());
        QCOMPARE(after.newest.duration, before.duration);
        QCOMPARE(after.newest.title, before.title);
        qInfo("every chunk's words were in the meeting %.1f s after the model was got",
              arriving.elapsed() / 1000.0);
        QTRY_VERIFY(!shownHold(window));
    }

    // Records and saves a meeting while the model on disk fails to load, runs
    // `getModel` on the saved meeting's banner, and checks that every chunk's
    // words come into the meeting.
    void completedOnceTheBrokenModelIsGot(const std::function<void(TranscriptionHoldBanner*)>& getModel) {
        prepare(true);
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = startedWindow(controller, true);
        QVERIFY(window);
        RecordingViewModel& session = RecordingViewModel::shared();
        const QString told = recordWithoutModel(controller, window, session, QStringLiteral("could not be loaded"));
        QVERIFY(!told.isEmpty());
        savedWithoutWords();
        const auto saved = StoredMeetings::read(storePath()).newest;
        getModel(shownHold(window));
        QVERIFY(!QTest::currentTestFailed());
        wordsArrive(window, saved);
    }

    // Records a meeting while the model on disk fails to load, runs
    // `getModel` on the banner once two chunks were given up, and checks that
    // their words come into the running meeting and every chunk's into the saved one.
    void fillsTheRecordingMeeting(const std::function<void(TranscriptionHoldBanner*)>& getModel) {
        prepare(true);
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = startedWindow(controller, true);
        QVERIFY(window);
        RecordingViewModel& session = RecordingViewModel::shared();
        auto& manager = RecordingManager::shared();
        const auto liveWords = [&session] {
            QSet<qint64> chunks;
            for (const auto& result : session.transcriptionMessages())
                if (result.source == QLatin1String("mic") && !result.isEager && result.text.startsWith("Words "))
                    chunks.insert(result.chunkIndex);
            return chunks;
        };
        const QString told = recordWithoutModel(controller, window, session, QStringLiteral("could not be loaded"), [&] {
            // The first two chunks were given up.
            QTRY_VERIFY_WITH_TIMEOUT(!manager.isTranscribingClosedChunks(), waitMs);
            QVERIFY(liveWords().isEmpty());
            getModel(shownHold(window));
            QTRY_VERIFY_WITH_TIMEOUT(liveWords().contains(0) && liveWords().contains(1), waitMs);
            QTRY_VERIFY(!shownHold(window));
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!told.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(StoredMeetings::read(storePath()).newest.everyChunkAnswered(), waitMs);
        const auto saved = StoredMeetings::read(storePath());
        QCOMPARE(saved.count, 1);
        QVERIFY2(holdsEveryChunkOnce(saved.newest), qPrintable(saved.newest.structuredTranscript));
    }

private slots:
    // Whisper's model was never downloaded: the banner leads to the settings'
    // download, and the download brings the meeting's words.
    void aMissingModelIsToldAndItsMeetingCompletedOnceDownloaded() {
        prepare(false);
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = startedWindow(controller, false);
        QVERIFY(window);
        RecordingViewModel& session = RecordingViewModel::shared();
        const QString told =
            recordWithoutModel(controller, window, session, QStringLiteral("is not on this computer"));
        QVERIFY(!told.isEmpty());
        // While it records the settings are locked: the download waits for the stop.
        QVERIFY(told.contains(QStringLiteral("Download it in Settings \u203a Transcription once the meeting stops.")));
        savedWithoutWords();
        const auto saved = StoredMeetings::read(storePath()).newest;
        // Its chunks gave up on a model nothing prepares, and the window claims no preparation.
        QVERIFY(!RecordingManager::shared().isTranscriptionModelLoading());
        for (const QLabel* label : window->findChildren<QLabel*>())
            QVERIFY2(!label->isVisible() || !label->text().contains(QStringLiteral("Preparing")),
                     qPrintable(label->text()));
        // Stopped, the window says plainly where to download it.
        QTRY_VERIFY2(holdText(shownHold(window)).startsWith(QStringLiteral("This meeting's words were not transcribed")),
                     qPrintable(holdText(shownHold(window))));
        const QString afterStop = holdText(shownHold(window));
        QVERIFY2(afterStop.contains(QStringLiteral("Download it in Settings \u203a Transcription. ")) &&
                     !afterStop.contains(QStringLiteral("once the meeting stops")) && afterStop.contains(modelTitle),
                 qPrintable(afterStop));

        // Still told on the saved meeting's screen, with the way to the download.
        auto* action = holdAction(shownHold(window));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Open Transcription Settings"));
        action->click();
        QAbstractButton* download = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((download = visibleButton(window, QStringLiteral("downloadModelButton"))), waitMs);
        QVERIFY(download->isEnabled());
        download->click();
        wordsArrive(window, saved);
    }

    // The model is on this computer but its files are broken: once its files
    // are whole, Try Again brings the meeting's words.
    void aModelThatFailsToLoadIsToldAndItsMeetingCompletedOnceItLoads() {
        completedOnceTheBrokenModelIsGot([this](TranscriptionHoldBanner* banner) {
            placeModel();
            auto* action = holdAction(banner, retryButton);
            QVERIFY(action);
            QCOMPARE(action->text(), QStringLiteral("Try Again"));
            action->click();
        });
    }

    // The banner says the model could not be loaded in plain words, without
    // the engine's text or a path, and offers its download again beside
    // another try; the download replaces the broken files.
    void aModelThatFailsToLoadIsMendedByItsDownloadAgain() {
        completedOnceTheBrokenModelIsGot([](TranscriptionHoldBanner* banner) {
            const QString told = holdText(banner);
            QCOMPARE(told.count(QStringLiteral("could not be loaded")), 1);
            QVERIFY2(!told.contains(QLatin1Char('/')) && !told.contains(QStringLiteral("Failed to load")),
                     qPrintable(told));
            QVERIFY(told.contains(QStringLiteral("Download it again")));
            QVERIFY(holdAction(banner, retryButton));
            auto* download = holdAction(banner, downloadAgainButton);
            QVERIFY(download);
            QCOMPARE(download->text(), QStringLiteral("Download Again"));
            download->click();
        });
        QVERIFY(QFile::exists(QDir(modelFolder()).filePath(QStringLiteral("tiny-encoder.int8.onnx"))));
    }

    // The model is made whole while the meeting records: the chunks it had
    // given up come into the running meeting's transcript, and the saved
    // meeting holds every chunk's words once.
    void aModelThatLoadsWhileTheMeetingRecordsFillsItsTranscript() {
        fillsTheRecordingMeeting([this](TranscriptionHoldBanner* banner) {
            placeModel();
            auto* action = holdAction(banner, retryButton);
            QVERIFY(action);
            action->click();
        });
    }

    // The same with the model's download again, while the meeting records.
    void aModelDownloadedAgainWhileTheMeetingRecordsFillsItsTranscript() {
        fillsTheRecordingMeeting([](TranscriptionHoldBanner* banner) {
            auto* action = holdAction(banner, downloadAgainButton);
            QVERIFY(action);
            action->click();
        });
    }
};

int main(int argc, char** argv) {
    QTemporaryDir fixtures;
    QString speechProblem;
    return DesktopRun::inThisProcess(
        argc, argv, QSize(1280, 800),
        [&](AudioHarness& audio) {
            tst_MissingModelRun test(audio, fixtures.path(), speechProblem);
            return QTest::qExec(&test, argc, argv);
        },
        [&] { speechProblem = prepareSpeech(fixtures.path()); });
}

#include "tst_MissingModelRun.moc"
