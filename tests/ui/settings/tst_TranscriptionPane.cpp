/*
 * Drives the transcription settings pane the way a user would, with clicks, key presses and picker
 * choices, then checks the widgets, the recording manager, the settings file and the keyring. A
 * test first calls m_screen.show() with a setup step that scripts the fakes and restarts the
 * manager on an engine, then acts, and cleanup() drops the bed before the next test. Results
 * arrive late, so a test either calls runPostedWork() or polls with a QTRY macro before it looks
 * at the screen. Tests with a "_data" twin run once per table row.
 */
#include "ui/settings/TranscriptionPane.h"

#include "ShownSettings.h"

#include "ai/StoredCredentials.h"
#include "platform/Keychain.h"
#include "platform/SettingsFileWriter.h"
#include "ui/settings/ProviderChecks.h"
#include "ui/settings/SettingsLockNotice.h"
#include "ui/settings/SettingsResultView.h"
#include "ui/settings/SettingsSection.h"
#include "ui/settings/WhisperModelStatusCard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;
using State = WhisperModelStatus::State;
// Makes the enum a Qt meta-type, so that it can be a column of a test table through addColumn and
// QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(WhisperModelStatus::State)

namespace {
// The model's id, as the manager, the model folder and a download request's variant use it. The
// pane shows the same model as "Base".
const QString selectedModel = QStringLiteral("whisper-base");
}

// The transcription pane in the settings screen, shown offscreen over a real
// recording manager whose recognizers the test scripts (their Whisper
// downloads answer only when the test says so), the real provider settings and
// the test keyring.
class tst_TranscriptionPane : public QObject {
    Q_OBJECT
private:
    // One screen serves all tests of this object; what a test sets up lives in its bed, which
    // cleanup() resets.
    ShownSettings m_screen;

    // This and the accessors built on it dereference the bed, so they are only usable once a test
    // has shown the pane and before cleanup() empties the pointer.
    SettingsTestbed& bed() { return *m_screen.bed; }
    RecordingManager& manager() { return *bed().recordingManager; }
    FakeSpeechRecognizers& recognizers() { return bed().recordings.recognizers; }
    WhisperModelStatusCard* card() { return m_screen.child<WhisperModelStatusCard>("whisperModelCard"); }
    QPushButton* downloadButton() { return m_screen.child<QPushButton>("downloadModelButton"); }
    QString cardText(const char* name) { return m_screen.child<QLabel>(name)->text(); }
    QLineEdit* keyField() { return m_screen.child<QLineEdit>("transcriptionKeyField"); }

    // The Whisper engine with "whisper-base" selected; `creations` answers the service's model loads.
    void showWhisper(const FakeAnswer& creations, bool onDisk = false) {
        // The scripted answer and the model folder are in place before the manager restarts,
        // because the restart may look for the model and load it at once. Set later, they could
        // miss that first load.
        m_screen.show(SettingsPane::transcription, [&](SettingsTestbed& bed) {
            bed.recordings.recognizers.whisperCreations.setFallback(creations);
            if (onDisk)
                FakeSpeechRecognizers::makeModel(bed.whisperModelFolder(selectedModel));
            bed.restartRecordingManager(QStringLiteral("Whisper (Local)"), selectedModel);
        });
    }

    // `provider` is the one that writes the notes. With the default, transcription and notes share
    // one provider and its key; with "OpenRouter" the key typed here serves transcription alone.
    void showOpenAI(const QString& provider = QStringLiteral("OpenAI")) {
        m_screen.show(
            SettingsPane::transcription,
            [](SettingsTestbed& bed) { bed.restartRecordingManager(QStringLiteral("OpenAI API")); }, provider);
    }

    // A download's failure as the downloader says it for the user.
    static QString refused() {
        // Used both as the fake's scripted failure and as the text expected on the pane, so the
        // comparison holds only if the reason arrives there unchanged.
        return QStringLiteral("The model could not be downloaded: the connection to the download server failed. "
                              "Check the internet connection, then try again.");
    }

    static QString validKey() { return QStringLiteral("sk-test-0123456789abcdef"); }

private slots:
    // A QSKIP in initTestCase() skips all the tests of the class. The key tests write and clear a
    // real keyring entry, which outside the private session could be the developer's own.
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
    }

    // Qt Test calls this after each test and each table row, failed ones too, so no scripted
    // answer or setting in a bed carries over to the next run.
    void cleanup() { m_screen.bed.reset(); }

    // `title` is the picker's text and `stored` the text saved in the settings. They differ for
    // Parakeet: "NVIDIA Parakeet (Local)" is shown, "Parakeet (Local)" is saved. `sections` names
    // the sections that must be visible; the others must be hidden.
    void theEngineReachesTheRecordingManager_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<TranscriptionMethod>("method");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("OpenAI") << "OpenAI API" << TranscriptionMethod::openAI << "OpenAI API"
                                << "Cloud-based transcription using OpenAI's Whisper API. Requires internet and API key."
                                << QStringList{"openAICredentialsSection", "requirementsSection"};
        QTest::newRow("Whisper") << "Whisper (Local)" << TranscriptionMethod::whisperKit << "Whisper (Local)"
                                 << "Offline transcription using Whisper, processed locally on your device."
                                 << QStringList{"whisperSection"};
        QTest::newRow("Parakeet") << "NVIDIA Parakeet (Local)" << TranscriptionMethod::fluidAudio << "Parakeet (Local)"
                                  << "On-device transcription using NVIDIA Parakeet, processed locally on your device."
                                  << QStringList{"parakeetSection"};
    }
    // Chooses the engine in the picker, then checks the outcome in three places: the manager's
    // method, the saved setting and the sections on the pane.
    void theEngineReachesTheRecordingManager() {
        QFETCH(QString, title);
        QFETCH(TranscriptionMethod, method);
        QFETCH(QString, stored);
        QFETCH(QString, footer);
        QFETCH(QStringList, sections);
        // Starting on the wanted engine would let the checks pass even if the choice did nothing.
        // The Whisper row therefore starts from "OpenAI API", and the two others start from
        // Whisper.
        m_screen.show(SettingsPane::transcription, [&](SettingsTestbed& bed) {
            // Another engine to start from.
            bed.restartRecordingManager(method == TranscriptionMethod::whisperKit ? QStringLiteral("OpenAI API")
                                                                                 : QStringLiteral("Whisper (Local)"));
        });
        auto* picker = m_screen.child<QComboBox>("enginePicker");
        QCOMPARE(picker->count(), 3);
        QCOMPARE(picker->itemText(0), QStringLiteral("OpenAI API"));
        ShownSettings::choose(picker, title);
        QCOMPARE(manager().transcriptionMethod(), method);
        // Reads the setting through a new UserDefaults on the bed's file instead of asking the
        // manager. A missing key gives an empty optional, which fails the comparison too.
        QCOMPARE(UserDefaults(SettingsFileWriter::shared(), bed().defaults().filePath())
                     .string(QStringLiteral("transcriptionMethod")),
                 std::optional<QString>(stored));
        QCOMPARE(m_screen.child<SettingsSection>("engineSection")->footer(), footer);
        // Goes through all four sections, not just the expected ones, so a section left over from
        // the previous engine also fails. For Whisper, one must be visible and three hidden.
        for (const char* name : {"whisperSection", "parakeetSection", "openAICredentialsSection", "requirementsSection"})
            QCOMPARE(m_screen.child<SettingsSection>(name)->isVisible(), sections.contains(QLatin1String(name)));
    }

    // QComboBox does not emit currentIndexChanged when the current row is chosen again, so a
    // refresh tied to that signal alone would fail this test.
    void choosingTheSameEngineStillRefreshesTheModels() {
        showWhisper(FakeAnswer::failed(QStringLiteral("No model")));
        QVERIFY(!manager().downloadedModels().contains(QStringLiteral("whisper-tiny")));
        // The model appears on disk without the manager being told, so only a fresh look at the
        // folders can find it.
        QVERIFY(FakeSpeechRecognizers::makeModel(bed().whisperModelFolder(QStringLiteral("whisper-tiny"))));
        // Counted before the choice: the refresh must find the new model without setting up
        // another recognition service.
        const int services = bed().recordings.setups.size();
        ShownSettings::choose(m_screen.child<QComboBox>("enginePicker"), QStringLiteral("Whisper (Local)"));
        QVERIFY(manager().downloadedModels().contains(QStringLiteral("whisper-tiny")));
        QCOMPARE(bed().recordings.setups.size(), services);
    }

    // The picker shows short names while the manager and the settings hold ids: choosing "Tiny"
    // must store "whisper-tiny". The detail line must change with the choice.
    void theModelPickerChoosesTheManagersModel() {
        showWhisper(FakeAnswer::failed(QStringLiteral("No model")));
        auto* picker = m_screen.child<QComboBox>("whisperModelPicker");
        QCOMPARE(picker->count(), 6);
        QCOMPARE(picker->currentText(), QStringLiteral("Base"));
        QCOMPARE(cardText("whisperModelDetail"), QStringLiteral("74 MB, faster, lower accuracy"));
        ShownSettings::choose(picker, QStringLiteral("Tiny"));
        QCOMPARE(manager().whisperKitModelSize(), QStringLiteral("whisper-tiny"));
        QCOMPARE(UserDefaults(SettingsFileWriter::shared(), bed().defaults().filePath())
                     .string(QStringLiteral("whisperKitModelSize")),
                 std::optional<QString>(QStringLiteral("whisper-tiny")));
        QCOMPARE(cardText("whisperModelDetail"), QStringLiteral("32 MB, smallest local model"));
        // Tiny has no files on disk and its load is scripted to fail, so the card ends up offering
        // the download. That takes a moment, hence the polling.
        QTRY_COMPARE(cardText("modelStatusTitle"), QStringLiteral("Tiny needs a one-time download"));
    }

    // A saved id that the picker does not list must stay selected and not be swapped for a listed
    // one. The picker then shows index -1, QComboBox's "no selection", the detail line is hidden,
    // and the card says "Selected model" in place of a name.
    void aModelOfNoRowIsTheSelectedModel() {
        m_screen.show(SettingsPane::transcription, [](SettingsTestbed& bed) {
            bed.restartRecordingManager(QStringLiteral("Whisper (Local)"), QStringLiteral("whisper-huge"));
        });
        QCOMPARE(m_screen.child<QComboBox>("whisperModelPicker")->currentIndex(), -1);
        QVERIFY(!m_screen.child<QLabel>("whisperModelDetail")->isVisible());
        QTRY_COMPARE(cardText("modelStatusTitle"), QStringLiteral("Selected model needs a one-time download"));
    }

    void theCardFollowsTheModel_data() {
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<QString>("creations"); // succeed, fail or never
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QString>("badge");
        // This row and the next script the same failed load and differ only in the files on disk:
        // without files the state is needsDownload, with files it is failed. Both offer the
        // download button.
        QTest::newRow("needs download") << false << "fail" << State::needsDownload << true << false << "";
        // Files that fail to load are offered again: their download replaces the damaged ones.
        QTest::newRow("on disk, failed to load") << true << "fail" << State::failed << true << false << "";
        // A load that never answers holds the card in this passing state long enough to be
        // checked.
        QTest::newRow("preparing") << true << "never" << State::preparing << false << false << "";
        QTest::newRow("ready") << true << "succeed" << State::ready << false << true
                               << "Ready for offline transcription";
    }
    // Waits for the expected state first. The checks after it do not wait, so they also require
    // that the widgets already match the state once it is reached.
    void theCardFollowsTheModel() {
        QFETCH(bool, onDisk);
        QFETCH(QString, creations);
        QFETCH(State, state);
        QFETCH(bool, download);
        QFETCH(bool, refresh);
        QFETCH(QString, badge);
        // Any word other than "succeed" or "never" becomes a failure, so a misspelt word in the
        // table would silently script a failed load.
        const FakeAnswer answer = creations == QLatin1String("succeed") ? FakeAnswer::success()
                                  : creations == QLatin1String("never") ? FakeAnswer::never()
                                                                        : FakeAnswer::failed(QStringLiteral("No"));
        showWhisper(answer, onDisk);
        QTRY_COMPARE(card()->state(), state);
        QCOMPARE(downloadButton()->isVisible(), download);
        QCOMPARE(m_screen.child<QPushButton>("refreshStatusButton")->isVisible(), refresh);
        QCOMPARE(m_screen.child<QWidget>("modelBadge")->isVisible(), !badge.isEmpty());
        if (!badge.isEmpty())
            QCOMPARE(cardText("modelBadgeText"), badge);
        // The progress row belongs to the downloading state, which no row of the table reaches.
        QVERIFY(!m_screen.child<QWidget>("modelProgressRow")->isVisible());
    }

    // The service's own load of a downloaded model failed (a damaged file): the
    // card says so in plain words, with Download Again, until the user picks
    // another downloaded model (whose load starts at once). The engine's words,
    // which name the file and its parser, show nowhere on the card.
    void aFailedLoadIsToldInPlainWordsWithDownloadAgain() {
        // Holds both things the loop below looks for: the parser's name and a path with slashes.
        const QString engineSaid = QStringLiteral(
            "Load model from /home/someone/models/base-encoder.int8.onnx failed:Protobuf parsing failed.");
        showWhisper(FakeAnswer::failed(engineSaid), true);
        QTRY_COMPARE(card()->state(), State::failed);
        QCOMPARE(cardText("modelStatusTitle"), QStringLiteral("Base could not be loaded"));
        QCOMPARE(cardText("modelStatusDetail"),
                 QStringLiteral("Its files may be damaged. Download it again, which replaces them, or choose another "
                                "model."));
        // This result line is for failed downloads. Here the download was never at fault, so the
        // title and detail alone tell what happened.
        QVERIFY(!m_screen.child<SettingsResultView>("modelDownloadFailure")->isVisible());
        // findChildren() searches the whole card, hidden labels included. The slash check is
        // broad: any "/" in any label fails, so a new card text with one in it would break this
        // test.
        for (auto* label : card()->findChildren<QLabel*>())
            QVERIFY2(!label->text().contains(QStringLiteral("Protobuf")) && !label->text().contains(QLatin1Char('/')),
                     qPrintable(label->text()));
        QVERIFY(!m_screen.child<QPushButton>("refreshStatusButton")->isVisible());
        QVERIFY(downloadButton()->isVisible());
        QCOMPARE(downloadButton()->text(), QStringLiteral("Download Again"));

        // Download Again is the card's download: it fetches the model once more.
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        // The card catches up with the manager in posted work, so its state is only compared after
        // this has run.
        runPostedWork();
        QCOMPARE(recognizers().whisperDownloadRequests().size(), 1);
        QCOMPARE(recognizers().whisperDownloadRequests().value(0).variant, selectedModel);
        QCOMPARE(card()->state(), State::downloading);

        // A load that never answers keeps Tiny in the preparing state below. Its files must exist
        // before it is chosen, or the card would offer a download instead.
        recognizers().whisperCreations.setFallback(FakeAnswer::never());
        QVERIFY(FakeSpeechRecognizers::makeModel(bed().whisperModelFolder(QStringLiteral("whisper-tiny"))));
        ShownSettings::choose(m_screen.child<QComboBox>("whisperModelPicker"), QStringLiteral("Tiny"));
        QTRY_COMPARE(card()->state(), State::preparing);
        // The button is hidden while a model is being prepared, but its text must already be back
        // to the ordinary wording, so that "Download Again" does not carry over to another model.
        QCOMPARE(downloadButton()->text(), QStringLiteral("Download Model"));
    }

    // Follows one download from the click through its progress to a ready model, with the test
    // playing the downloader through the request's progress and completion callbacks.
    void downloadModelStartsOneDownloadWithItsProgress() {
        showWhisper(FakeAnswer::failed(QStringLiteral("No model")));
        QTRY_VERIFY(downloadButton()->isVisible());
        // A second click before the card has caught up starts nothing more.
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        // No posted work runs between the two clicks, so the button is still there to be clicked.
        // The count is checked before runPostedWork() as well, which shows that the second click
        // is turned away at once.
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        QCOMPARE(recognizers().whisperDownloadRequests().size(), 1);
        runPostedWork();
        QCOMPARE(card()->state(), State::downloading);
        QCOMPARE(cardText("modelStatusTitle"), QStringLiteral("Downloading Base"));
        QVERIFY(!downloadButton()->isVisible());
        QVERIFY(m_screen.child<QWidget>("modelProgressRow")->isVisible());
        QCOMPARE(cardText("modelProgressText"), QStringLiteral("0% downloaded"));
        const auto download = recognizers().whisperDownloadRequests().value(0);
        QCOMPARE(download.variant, selectedModel);
        // 0.999 is 99.9 %, and the text must say 99: the figure is cut, not rounded, so it does
        // not read 100% while the download is still running.
        download.progress(0.999);
        QTRY_COMPARE(cardText("modelProgressText"), QStringLiteral("99% downloaded"));

        // The success script and the files must be in place before completion() is called, since
        // the load that follows would otherwise meet the earlier scripted failure or find no
        // model.
        recognizers().whisperCreations.setFallback(FakeAnswer::success());
        QVERIFY(FakeSpeechRecognizers::makeModel(bed().whisperModelFolder(selectedModel)));
        download.completion(bed().whisperModelFolder(selectedModel));
        QTRY_COMPARE(card()->state(), State::ready);
        QCOMPARE(cardText("modelStatusTitle"), QStringLiteral("Base is ready"));
        QVERIFY(!m_screen.child<QWidget>("modelDownloadFailure")->isVisible());
        QCOMPARE(recognizers().whisperDownloadRequests().size(), 1);
    }

    // The reason must stay on the card until a new download starts, and the button must stay
    // usable so that one can.
    void aFailedDownloadShowsItsReasonUntilTheNextOne() {
        showWhisper(FakeAnswer::failed(QStringLiteral("No model")));
        QTRY_VERIFY(downloadButton()->isVisible());
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        runPostedWork();
        QCOMPARE(card()->state(), State::downloading);
        // The markup is there on purpose: message() must give the reason back with its tags as
        // they came.
        const QString reason = QStringLiteral("The model hub answered 503 <b>Service Unavailable</b>.");
        // completion() takes either the model's folder or an Error; the error's message is what
        // the card must show.
        recognizers().whisperDownloadRequests().value(0).completion(Error{QStringLiteral("Test"), 3, reason});
        auto* failure = m_screen.child<SettingsResultView>("modelDownloadFailure");
        QTRY_VERIFY(failure->isVisible());
        QCOMPARE(card()->state(), State::needsDownload);
        QCOMPARE(failure->message(), reason);
        QVERIFY(!failure->isSuccess());
        QVERIFY(downloadButton()->isVisible());

        // The same widget pointer is checked again after this click, so the pane has to hide the
        // line it already has when the second request starts.
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        runPostedWork();
        QVERIFY(!failure->isVisible());
        QCOMPARE(recognizers().whisperDownloadRequests().size(), 2);
    }

    // Reports progress once and then stays silent without calling completion(), so it is the
    // manager's watchdog that has to end the download.
    void aStalledDownloadShowsWhy() {
        showWhisper(FakeAnswer::failed(QStringLiteral("No model")));
        // Set before the click, so that the download starts under the shortened timing. The stall
        // then shows up well within the five seconds for which QTRY_VERIFY polls by default.
        manager().downloadWatchdogTiming = {20ms, 150ms, 10ms};
        QTRY_VERIFY(downloadButton()->isVisible());
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        recognizers().whisperDownloadRequests().value(0).progress(0.3);
        auto* failure = m_screen.child<SettingsResultView>("modelDownloadFailure");
        QTRY_VERIFY(failure->isVisible());
        QCOMPARE(failure->message(), QStringLiteral("Download stalled. Please try again."));
        QCOMPARE(card()->state(), State::needsDownload);
    }

    void theParakeetStatusFollowsItsModel_data() {
        QTest::addColumn<QString>("downloads"); // succeed, fail or never
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("callout"); // the line below, "" when hidden
        // A failed load says so, and why, until the next one starts.
        QTest::newRow("failed") << "fail" << "Download or load failed" << "";
        QTest::newRow("loading") << "never" << "Downloading or loading"
                                 << "NVIDIA Parakeet is being downloaded or loaded now.";
        QTest::newRow("ready") << "succeed" << "Ready" << "NVIDIA Parakeet is on this computer and ready to use.";
    }
    // Scripts the fake's Parakeet steps, restarts the manager on that engine and waits for the
    // status text. The failure line and the retry button must be visible in the failed row only,
    // and the callout in the two others.
    void theParakeetStatusFollowsItsModel() {
        QFETCH(QString, downloads);
        QFETCH(QString, status);
        QFETCH(QString, callout);
        m_screen.show(SettingsPane::transcription, [&](SettingsTestbed& bed) {
            auto& fake = bed.recordings.recognizers;
            if (downloads == QLatin1String("never"))
                fake.parakeetDownloads.setFallback(FakeAnswer::never());
            if (downloads == QLatin1String("fail"))
                fake.parakeetDownloads.setFallback(FakeAnswer::failed(refused()));
            // Ready takes three steps, the download, the load and the creation, and each must
            // succeed. The two other rows end or hang at the download, so they script only that
            // step.
            if (downloads == QLatin1String("succeed"))
                for (auto* script : {&fake.parakeetDownloads, &fake.parakeetLoads, &fake.parakeetCreations})
                    script->setFallback(FakeAnswer::success(QStringLiteral("/tmp/parakeet")));
            bed.restartRecordingManager(QStringLiteral("Parakeet (Local)"));
        });
        QTRY_COMPARE(m_screen.child<QLabel>("parakeetStatus")->text(), status);
        auto* failure = m_screen.child<QLabel>("parakeetFailure");
        QCOMPARE(failure->isVisible(), downloads == QLatin1String("fail"));
        // The line below says what the status says: no promise of an automatic
        // download beside a model that is ready or a download that just failed.
        auto* line = m_screen.child<QLabel>("parakeetDownloadCallout");
        QCOMPARE(line->isVisible(), !callout.isEmpty());
        if (!callout.isEmpty())
            QCOMPARE(line->text(), callout);
        QCOMPARE(m_screen.child<QPushButton>("parakeetRetryButton")->isVisible(), downloads == QLatin1String("fail"));
        if (downloads == QLatin1String("fail")) {
            QCOMPARE(failure->text(), refused());
            // A QLabel guesses its format by default and would render text that looks like HTML.
            // Plain text shows the reason exactly as it was given.
            QCOMPARE(failure->textFormat(), Qt::PlainText);
        }
    }

    // A refused download says why in plain words, and Try Again fetches the
    // model once more: a success makes it ready, with the failure gone.
    void aFailedParakeetDownloadIsTriedAgain() {
        m_screen.show(SettingsPane::transcription, [&](SettingsTestbed& bed) {
            bed.recordings.recognizers.parakeetDownloads.setFallback(FakeAnswer::failed(refused()));
            bed.restartRecordingManager(QStringLiteral("Parakeet (Local)"));
        });
        auto* failure = m_screen.child<QLabel>("parakeetFailure");
        QTRY_COMPARE(failure->text(), refused());
        auto* retry = m_screen.child<QPushButton>("parakeetRetryButton");
        QVERIFY(retry->isVisible());
        // A screen reader announces the accessible name, so it must be set on the button.
        QVERIFY(!retry->accessibleName().isEmpty());
        auto& fake = recognizers();
        // The count so far is taken as the base, as the restart has already made its own attempt.
        // The retry must add exactly one download.
        const auto downloads = fake.parakeetDownloads.calls().size();
        // Changed only after the first failure is on screen. From here each step succeeds, so one
        // click must lead all the way to "Ready".
        for (auto* script : {&fake.parakeetDownloads, &fake.parakeetLoads, &fake.parakeetCreations})
            script->setFallback(FakeAnswer::success(QStringLiteral("/tmp/parakeet")));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(m_screen.child<QLabel>("parakeetStatus")->text(), QStringLiteral("Ready"));
        QCOMPARE(fake.parakeetDownloads.calls().size(), downloads + 1);
        QVERIFY(!failure->isVisible());
        QVERIFY(!retry->isVisible());
    }

    // Takes one key through both panes: typed here, seen and extended in the AI pane, seen again
    // here, written to the keyring, then cleared everywhere at once.
    void theKeyIsTheAIPanesKey() {
        showOpenAI();
        QTest::keyClicks(keyField(), validKey());
        runPostedWork();
        QCOMPARE(bed().openAI->m_apiKey(), validKey());
        m_screen.view().setSelectedPane(SettingsPane::ai);
        runPostedWork();
        auto* aiField = m_screen.child<QLineEdit>("credentialField");
        QCOMPARE(aiField->text(), validKey());
        // The field's cursor is at the end of its text, so the "9" is appended and the new key is
        // validKey() followed by "9".
        QTest::keyClicks(aiField, QStringLiteral("9"));
        runPostedWork();
        m_screen.view().setSelectedPane(SettingsPane::transcription);
        QCOMPARE(keyField()->text(), validKey() + QStringLiteral("9"));
        // A busy keyring takes its time over a first write.
        QTRY_VERIFY_WITH_TIMEOUT(Keychain::read(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey")).ok() &&
                                     Keychain::read(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey")).value() ==
                                         validKey() + QStringLiteral("9"),
                                 30000);

        QTest::mouseClick(m_screen.child<QPushButton>("transcriptionClearButton"), Qt::LeftButton);
        runPostedWork();
        QCOMPARE(keyField()->text(), QString());
        QCOMPARE(aiField->text(), QString());
        QCOMPARE(bed().openAI->m_apiKey(), QString());
        // ok() is asked first, so that a keyring that could not be read is not taken for one
        // without the key. The entry must be gone, not merely empty.
        QTRY_VERIFY(Keychain::read(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey")).ok() &&
                    !Keychain::read(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey")).value());
        // One post for the whole test: the typing in the two fields and the clearing together must
        // not add up to more.
        QCOMPARE(bed().posted, 1);
    }

    // The counterpart of the test above: the key is cleared just the same, but as OpenRouter
    // writes the notes the post count stays at 0 instead of 1.
    void clearingWhileAnotherProviderWritesTheNotesPostsNothing() {
        showOpenAI(QStringLiteral("OpenRouter"));
        QTest::keyClicks(keyField(), validKey());
        runPostedWork();
        QTest::mouseClick(m_screen.child<QPushButton>("transcriptionClearButton"), Qt::LeftButton);
        runPostedWork();
        QCOMPARE(bed().openAI->m_apiKey(), QString());
        QCOMPARE(bed().posted, 0);
    }

    void aBlankKeyDisablesTheButtons() {
        showOpenAI();
        auto* test = m_screen.child<QPushButton>("transcriptionTestButton");
        auto* clear = m_screen.child<QPushButton>("transcriptionClearButton");
        QCOMPARE(keyField()->placeholderText(), QStringLiteral("sk-..."));
        QCOMPARE(keyField()->echoMode(), QLineEdit::Password);
        // Three spaces count as no key. The "sk" typed next makes the text "   sk", which enables
        // both buttons, so leading spaces alone do not block a key.
        QTest::keyClicks(keyField(), QStringLiteral("   "));
        runPostedWork();
        QVERIFY(!test->isEnabled());
        QVERIFY(!clear->isEnabled());
        QTest::keyClicks(keyField(), QStringLiteral("sk"));
        runPostedWork();
        QVERIFY(test->isEnabled());
        QVERIFY(clear->isEnabled());
    }

    // Tests the key twice, first against a server that never answers and then against one that
    // lists a model, and checks the buttons and the result after each.
    void theTestShowsItsOutcomeInBothPanes() {
        showOpenAI();
        bed().server.script("/v1/models", FakeOpenAIServer::neverAnswers());
        QTest::keyClicks(keyField(), validKey());
        runPostedWork();
        auto* test = m_screen.child<QPushButton>("transcriptionTestButton");
        auto* result = m_screen.child<SettingsResultView>("transcriptionTestResult");
        QTest::mouseClick(test, Qt::LeftButton);
        runPostedWork();
        // While the request is pending, both buttons are disabled, so neither a second test nor a
        // clearing of the key can get in between.
        QCOMPARE(test->text(), QStringLiteral("Testing…"));
        QVERIFY(!test->isEnabled());
        QVERIFY(!m_screen.child<QPushButton>("transcriptionClearButton")->isEnabled());
        // The request's 2 s run out, on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(result->isVisible(), 20000);
        QVERIFY(!result->isSuccess());
        QCOMPARE(test->text(), QStringLiteral("Test Key"));
        QVERIFY(test->isEnabled());

        // Replaces the script for the same path, so the next click gets an answer.
        bed().server.script("/v1/models", FakeOpenAIServer::json(SettingsTestbed::models({"gpt-4o"})));
        QTest::mouseClick(test, Qt::LeftButton);
        // The failed result may still be visible just after the click, so visibility alone would
        // pass too early; the wait also asks for success.
        QTRY_VERIFY_WITH_TIMEOUT(result->isVisible() && result->isSuccess(), 20000);
        // The failed test and the successful one leave a single post between them.
        QCOMPARE(bed().posted, 1);
        // The summary provider is OpenAI: the AI pane shows the same outcome.
        QVERIFY(m_screen.view().providerChecks().showAPIKeyTestResult());
        QCOMPARE(m_screen.view().providerChecks().apiKeyTestMessage(), result->message());
    }

    // Typing changes the OpenAI key. If OpenAI writes the notes, the AI pane's result was about
    // that key and must go as well; with OpenRouter it was about another key and must stay.
    void typingHidesTheResultsItCouldMakeStale_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("aiResultHidden");
        QTest::newRow("OpenAI writes the notes") << "OpenAI" << true;
        QTest::newRow("OpenRouter writes the notes") << "OpenRouter" << false;
    }
    void typingHidesTheResultsItCouldMakeStale() {
        QFETCH(QString, provider);
        QFETCH(bool, aiResultHidden);
        showOpenAI(provider);
        auto& checks = m_screen.view().providerChecks();
        // Both results are put in place directly, without a server, so the test depends only on
        // what the key press does to them.
        checks.applyAPIKeyTestResult(false, QStringLiteral("Old"));
        checks.applyTranscriptionKeyTestResult(false, QStringLiteral("Old"));
        runPostedWork();
        QVERIFY(m_screen.child<SettingsResultView>("transcriptionTestResult")->isVisible());
        QTest::keyClicks(keyField(), QStringLiteral("s"));
        runPostedWork();
        QVERIFY(!m_screen.child<SettingsResultView>("transcriptionTestResult")->isVisible());
        QCOMPARE(checks.showAPIKeyTestResult(), !aiResultHidden);
    }

    // The same click on the download button is made twice, once while recording and once after, so
    // the lock alone explains why the first starts nothing.
    void itLocksWhileRecording() {
        showWhisper(FakeAnswer::failed(QStringLiteral("No model")));
        QTRY_VERIFY(downloadButton()->isVisible());
        bed().isRecording = true;
        runPostedWork();
        // Searches the whole settings view, which can hold more than one notice, so one visible
        // notice with the right text is enough.
        const auto notices = m_screen.view().findChildren<SettingsLockNotice*>();
        QVERIFY(std::any_of(notices.begin(), notices.end(), [](auto* notice) {
            return notice->isVisible() &&
                   notice->message() == QStringLiteral("Stop the current recording to change transcription settings.");
        }));
        // Disabling a Qt widget also disables its children, so this one container locks the
        // controls inside it. It must stay visible, so the user can still read the settings.
        QVERIFY(!m_screen.child<QWidget>("transcriptionSections")->isEnabled());
        QVERIFY(m_screen.child<QWidget>("transcriptionSections")->isVisible());
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        QVERIFY(recognizers().whisperDownloadRequests().isEmpty());
        bed().isRecording = false;
        runPostedWork();
        QVERIFY(m_screen.child<QWidget>("transcriptionSections")->isEnabled());
        QTest::mouseClick(downloadButton(), Qt::LeftButton);
        QCOMPARE(recognizers().whisperDownloadRequests().size(), 1);
    }
};

// Supplies main() with an application object and runs the tests. The .moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_TranscriptionPane)
#include "tst_TranscriptionPane.moc"
