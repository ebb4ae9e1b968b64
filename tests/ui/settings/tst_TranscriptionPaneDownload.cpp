/*
 * Presses the model card's download button against a scripted hub and checks the card, the files
 * on disk and the stored list of downloaded models. initTestCase() makes the speech fixtures once
 * and keeps their bytes under the names the hub serves. Each test calls show(), which builds hub,
 * recognizers and recording manager in that order, then follows the download to its end; the hub's
 * request log tells whether a fetch began or was resumed. cleanup() takes them apart the other way
 * round.
 */
#include "ShownSettings.h"

#include "ai/StoredCredentials.h"
#include "platform/SettingsFileWriter.h"
#include "speech/EngineSpeechRecognizers.h"
#include "speech/SpeechTestSupport.h"
#include "support/FakeModelHub.h"
#include "support/LoggedLines.h"
#include "ui/settings/SettingsResultView.h"
#include "ui/settings/WhisperModelStatusCard.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using State = WhisperModelStatus::State;

namespace {

const QString model = QStringLiteral("whisper-tiny");
const QString hubFolder = QStringLiteral("/csukuangfj/sherpa-onnx-whisper-tiny/resolve/main/");
const QString encoder = hubFolder + QStringLiteral("tiny-encoder.int8.onnx");
// Nearly all of the model's bytes: half of it is half the download.
const QString decoder = hubFolder + QStringLiteral("tiny-decoder.int8.onnx");

} // namespace

// "Download Model" in the transcription pane, through the real recording
// manager, recognizers, model download and speech worker, against a model hub
// on this machine serving the scripted Whisper model: nothing fetched before it
// is pressed, progress, an interruption the download resumes from, the card
// reaching "Ready", and a failure with its reason.
class tst_TranscriptionPaneDownload : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_fixtures;
    ShownSettings m_screen;
    std::unique_ptr<FakeModelHub> m_hub;
    std::unique_ptr<EngineSpeechRecognizers> m_recognizers;
    // File name on the hub to its bytes: filled once, served in each show() and used again as the
    // expected content of the downloaded files.
    QHash<QString, QByteArray> m_served;

    WhisperModelStatusCard* card() { return m_screen.child<WhisperModelStatusCard>("whisperModelCard"); }
    QPushButton* downloadButton() { return m_screen.child<QPushButton>("downloadModelButton"); }
    QString modelFolder() const { return QDir(m_recognizers->whisperModelFolder()).filePath(model); }

    // Counts the GETs that start past the first byte, which is how a resumed fetch shows. A range
    // of "bytes=500-" counts; "bytes=0-" asks for the whole file and does not, nor does a request
    // without a range.
    int rangeRequestsFor(const QString& path) const {
        return int(std::count_if(m_hub->requests().begin(), m_hub->requests().end(), [&](const auto& request) {
            return request.path == path && request.method == "GET" && request.range.startsWith("bytes=") &&
                   !request.range.startsWith("bytes=0-");
        }));
    }

    // `method` the engine, with the tiny Whisper model selected and not on disk; `hubFaults` makes the hub
    // misbehave.
    void show(const std::function<void(FakeModelHub&)>& hubFaults,
              const QString& method = QStringLiteral("Whisper (Local)")) {
        m_screen.show(SettingsPane::transcription, [&](SettingsTestbed& bed) {
            // The hub comes first: its files and faults are in place before its address goes into
            // the options and a recognizer can ask for anything.
            m_hub = std::make_unique<FakeModelHub>();
            for (auto it = m_served.begin(); it != m_served.end(); ++it)
                m_hub->serve(hubFolder + it.key(), it.value());
            if (hubFaults)
                hubFaults(*m_hub);
            auto options = EngineSpeechRecognizers::defaultOptions();
            options.download.hub = m_hub->url();
            // One second of silence is enough to count as a stall, which keeps the stalled test
            // short.
            options.download.stallTimeoutMs = 1000;
            m_recognizers = std::make_unique<EngineSpeechRecognizers>(options);
            // The bed's own manager goes before the two settings change, and the new one is made
            // after them, so it finds the engine and model already chosen and does not see them
            // switch.
            bed.recordingManager.reset();
            bed.defaults().set(QStringLiteral("transcriptionMethod"), method);
            bed.defaults().set(QStringLiteral("whisperKitModelSize"), model);
            bed.recordingManager = std::make_unique<RecordingManager>(
                bed.defaults(), bed.recordings.audioSources, *m_recognizers, bed.recordings.microphone,
                [] { return false; },
                [this](RecordingManager::TranscriptionServiceSetup setup) {
                    const CombinedTranscriptionService::Collaborators collaborators{
                        .recognizers = *m_recognizers,
                        .keySource = OpenAIKeySource{.apiKey = [] { return std::optional<QString>(); },
                                                     .hasValidAPIKey = [] { return false; }}};
                    return CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback,
                                                                setup.method, setup.whisperKitModelSize,
                                                                std::nullopt, collaborators);
                });
        });
        // With another engine the test picks Whisper itself later, so the card's state is not
        // waited for here.
        if (method != QStringLiteral("Whisper (Local)"))
            return;
        QTRY_COMPARE(card()->state(), State::needsDownload);
        QVERIFY(downloadButton()->isVisible());
    }

    // Split in two so that a test which has pressed the button itself, to look at the card midway,
    // can go on with the second half.
    void downloadAndExpectReady() {
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        downloadAndExpectReadyAfterClick();
    }

    void downloadAndExpectReadyAfterClick() {
        // State::ready needs the model loaded, not just downloaded, so the minute has to cover the
        // load as well as the fetch.
        QTRY_COMPARE_WITH_TIMEOUT(card()->state(), State::ready, 60000);
        QCOMPARE(m_screen.child<QLabel>("modelStatusTitle")->text(), QStringLiteral("Tiny is ready"));
        QVERIFY(!m_screen.child<SettingsResultView>("modelDownloadFailure")->isVisible());
        // The hub serves no file of this name, so the entry is made on this side;
        // aFailedDownloadShowsItsReason() checks that a failure leaves it out.
        QVERIFY(QFileInfo::exists(QDir(modelFolder()).filePath(QStringLiteral("AudioEncoder.mlmodelc"))));
        for (auto it = m_served.begin(); it != m_served.end(); ++it) {
            QFile file(QDir(modelFolder()).filePath(it.key()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Compared byte for byte, as a resume at the wrong offset would leave a file with
            // repeated or missing bytes. The message is the file's name, not its content.
            QVERIFY2(file.readAll() == it.value(), qPrintable(it.key()));
        }
        QVERIFY(m_screen.bed->recordingManager->downloadedModels().contains(model));
        // A second UserDefaults on the same path reads the list back, so the check does not rest
        // on the object the manager was given.
        QVERIFY(UserDefaults(SettingsFileWriter::shared(), m_screen.bed->defaults().filePath())
                    .stringList(QStringLiteral("downloadedWhisperKitModels"))
                    .value_or(QStringList())
                    .contains(model));
    }

private slots:
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
        QVERIFY(m_fixtures.isValid());
        const QString generated = makeSpeechFixtures(m_fixtures.path());
        QVERIFY2(generated.isEmpty(), qPrintable(generated));
        for (const auto& [from, to] : {std::pair{"fixture-encoder.onnx", "tiny-encoder.int8.onnx"},
                                       std::pair{"fixture-decoder.onnx", "tiny-decoder.int8.onnx"},
                                       std::pair{"fixture-tokens.txt", "tiny-tokens.txt"}}) {
            QFile file(QDir(m_fixtures.filePath(QStringLiteral("whisper-multi"))).filePath(QString::fromLatin1(from)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            m_served.insert(QString::fromLatin1(to), file.readAll());
        }
    }

    // The bed goes first, as its manager was given a reference to the recognizers, and the hub
    // last, once no recognizer is left to ask it for a file. Runs after a failed test too.
    void cleanup() {
        m_screen.bed.reset();
        m_recognizers.reset();
        m_hub.reset();
    }

    // Choosing the engine shows what the model needs and fetches nothing: the
    // hub hears of it only once "Download Model" is pressed.
    void choosingWhisperDownloadsNothingUntilAsked() {
        show({}, QStringLiteral("OpenAI API"));
        ShownSettings::choose(m_screen.child<QComboBox>("enginePicker"), QStringLiteral("Whisper (Local)"));
        auto& manager = *m_screen.bed->recordingManager;
        QCOMPARE(manager.transcriptionMethod(), TranscriptionMethod::whisperKit);
        // The engine has looked for the model and settled without it.
        QTRY_VERIFY(!manager.isTranscriptionModelLoading() &&
                    manager.whisperKitModelState() == RecordingManager::ModelState::unloaded);
        QCOMPARE(card()->state(), State::needsDownload);
        QVERIFY(downloadButton()->isVisible());
        QVERIFY(!manager.error());
        // Looked at only after the engine has settled, so a fetch begun on its own while it looked
        // for the model would be in the log.
        QCOMPARE(m_hub->requests().size(), 0);
        QVERIFY(!QFileInfo::exists(modelFolder()));

        downloadAndExpectReady();
        QVERIFY(!m_hub->requests().isEmpty());
    }

    void aStalledDownloadShowsItsProgressResumesAndBecomesReady() {
        show([](FakeModelHub& hub) { hub.misbehave(decoder, FakeModelHub::Fault::stallHalfway); });
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        // Half the decoder has come and nothing more for a while: the card shows how far it got.
        const QRegularExpression partly(QStringLiteral("^([1-9]|[1-9][0-9])% downloaded$"));
        auto* progress = m_screen.child<QLabel>("modelProgressText");
        // The pattern takes 1% to 99%: "0% downloaded" keeps the wait going, and "100% downloaded"
        // would not pass for a partial download.
        QTRY_VERIFY2(partly.match(progress->text()).hasMatch(), qPrintable(progress->text()));
        // Read once, without waiting, so these checks must run before the resumed download comes
        // to its end.
        QCOMPARE(card()->state(), State::downloading);
        QVERIFY(m_screen.child<QWidget>("modelProgressRow")->isVisible());
        QCOMPARE(m_screen.child<QLabel>("modelStatusTitle")->text(), QStringLiteral("Downloading Tiny"));
        QVERIFY(!downloadButton()->isVisible());
        downloadAndExpectReadyAfterClick();
        // One resumed GET: none would mean the decoder was fetched again from its first byte, two
        // that it broke off once more.
        QCOMPARE(rangeRequestsFor(decoder), 1);
    }

    void aDroppedConnectionResumesWhereItStopped() {
        show([](FakeModelHub& hub) { hub.misbehave(decoder, FakeModelHub::Fault::dropHalfway); });
        downloadAndExpectReady();
        QCOMPARE(rangeRequestsFor(decoder), 1);
    }

    void aFailedDownloadShowsItsReason() {
        LoggedLines log;
        show([](FakeModelHub& hub) { hub.misbehave(encoder, FakeModelHub::Fault::status, 10, 404); });
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        auto* failure = m_screen.child<SettingsResultView>("modelDownloadFailure");
        QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), 30000);
        const auto error = m_screen.bed->recordingManager->error();
        QVERIFY(error.has_value());
        QCOMPARE(failure->message(), error->description);
        // In plain words; the server's answer is the log's.
        QCOMPARE(failure->message(), QStringLiteral("The model could not be downloaded: the download server did not "
                                                    "send it. Try again later."));
        QVERIFY(log.contains(QStringLiteral("the server answered HTTP 404")));
        QCOMPARE(card()->state(), State::needsDownload);
        QVERIFY(downloadButton()->isVisible());
        QVERIFY(!QFileInfo::exists(QDir(modelFolder()).filePath(QStringLiteral("AudioEncoder.mlmodelc"))));
    }
};

QTEST_MAIN(tst_TranscriptionPaneDownload)
#include "tst_TranscriptionPaneDownload.moc"
