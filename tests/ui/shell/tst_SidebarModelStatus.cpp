/*
 * Checks how modelStatus() turns a set of facts about transcription into the sidebar's status
 * line. Each row pairs facts with the expected outcome: no line at all, a text alone, or a text
 * with a download fraction. Two helpers build the facts, one for Whisper and one for the other
 * methods, and a single comparison judges every row. No widget is involved.
 */
#include "ui/shell/SidebarModelStatus.h"

#include <QTest>

using State = RecordingManager::ModelState;
using Status = std::optional<SidebarModelStatus>;

// QTest stores the values of its data columns by metatype, so both types are declared before
// addColumn() and QFETCH use them.
Q_DECLARE_METATYPE(SidebarModelFacts)
Q_DECLARE_METATYPE(Status)

// What the recording card says about the local model, rule by rule.
class tst_SidebarModelStatus : public QObject {
    Q_OBJECT
private:
    // Serves as the selected model, as the entry in the download list and as the key of the
    // progress map, so the three agree unless a row uses another name on purpose.
    static const inline QString model = QStringLiteral("openai_whisper-base");

    // The state, the download list and the loading flag are separate arguments, so a row can set
    // one signal alone or make them contradict each other.
    static SidebarModelFacts whisper(State state, bool listedAsDownloading = false, bool loading = false,
                                     QMap<QString, float> progress = {}) {
        SidebarModelFacts facts;
        facts.method = TranscriptionMethod::whisperKit;
        facts.selectedWhisperModel = model;
        facts.whisperModelState = state;
        if (listedAsDownloading)
            facts.currentlyDownloadingModels = {model};
        facts.modelDownloadProgress = std::move(progress);
        facts.isTranscriptionModelLoading = loading;
        return facts;
    }

    static SidebarModelFacts withMethod(TranscriptionMethod method, bool loading) {
        SidebarModelFacts facts;
        facts.method = method;
        facts.isTranscriptionModelLoading = loading;
        // Whisper facts that would say something are ignored for other methods.
        facts.selectedWhisperModel = model;
        facts.currentlyDownloadingModels = {model};
        facts.whisperModelState = State::downloading;
        return facts;
    }

private slots:
    void theStatusLine_data() {
        QTest::addColumn<SidebarModelFacts>("facts");
        QTest::addColumn<Status>("expected");
        // A fraction of 0.0 means a download that has reported nothing yet; nullopt means there is
        // no fraction to show.
        const Status downloadingAt0 = SidebarModelStatus{QStringLiteral("Downloading Whisper model"), 0.0};
        const Status preparingWhisper = SidebarModelStatus{QStringLiteral("Preparing Whisper model"), std::nullopt};
        const Status preparingParakeet = SidebarModelStatus{QStringLiteral("Preparing Parakeet model"), std::nullopt};
        QTest::newRow("cloud, even while loading") << withMethod(TranscriptionMethod::openAI, true) << Status();
        QTest::newRow("listed as downloading, no progress yet") << whisper(State::unloaded, true) << downloadingAt0;
        // The download list wins over the loaded state. 0.25 is exact in binary, so the float from
        // the map equals the expected double; a value such as 0.1f would not.
        QTest::newRow("listed as downloading, with progress")
            << whisper(State::loaded, true, false, {{model, 0.25f}})
            << Status(SidebarModelStatus{QStringLiteral("Downloading Whisper model"), 0.25});
        // Progress is looked up under the selected model: the 0.5 belongs to "other", so the line
        // stays at 0.0.
        QTest::newRow("state downloading, another model's progress")
            << whisper(State::downloading, false, false, {{QStringLiteral("other"), 0.5f}}) << downloadingAt0;
        QTest::newRow("loaded") << whisper(State::loaded) << Status();
        // A model that is ready keeps the line empty even with the loading flag set.
        QTest::newRow("prewarmed, even while loading") << whisper(State::prewarmed, false, true) << Status();
        QTest::newRow("loading") << whisper(State::loading) << preparingWhisper;
        QTest::newRow("prewarming") << whisper(State::prewarming) << preparingWhisper;
        // Downloaded is not yet ready: the line says preparing although the flag is off.
        QTest::newRow("downloaded, no load running") << whisper(State::downloaded) << preparingWhisper;
        QTest::newRow("unloaded, idle") << whisper(State::unloaded) << Status();
        // Differs from the idle row above only in the flag, which alone brings up the line.
        QTest::newRow("unloaded, a load running") << whisper(State::unloaded, false, true) << preparingWhisper;
        QTest::newRow("unloading, a load running") << whisper(State::unloading, false, true) << preparingWhisper;
        QTest::newRow("parakeet, idle") << withMethod(TranscriptionMethod::fluidAudio, false) << Status();
        QTest::newRow("parakeet, loading") << withMethod(TranscriptionMethod::fluidAudio, true) << preparingParakeet;
        const QString failure = QStringLiteral("The model could not be downloaded: the connection to the download "
                                               "server failed. Check the internet connection, then try again.");
        // Takes the facts by value, so each row gets its own copy with the failure added.
        const auto failed = [&](SidebarModelFacts facts) {
            facts.modelLoadFailure = failure;
            return facts;
        };
        // The line says only that the model is not ready; the meeting's banner says why and what to do.
        QTest::newRow("whisper, its load failed")
            << failed(whisper(State::unloaded))
            << Status(SidebarModelStatus{QStringLiteral("Whisper model could not be loaded"), std::nullopt});
        // The failure text is still set here, but a new load takes precedence over it.
        QTest::newRow("whisper, loading again") << failed(whisper(State::loading)) << preparingWhisper;
        QTest::newRow("parakeet, its load failed") << failed(withMethod(TranscriptionMethod::fluidAudio, false))
                                                   << Status(SidebarModelStatus{
                                                          QStringLiteral("Parakeet model is not ready"), std::nullopt});
        QTest::newRow("parakeet, loading again") << failed(withMethod(TranscriptionMethod::fluidAudio, true))
                                                 << preparingParakeet;
        QTest::newRow("cloud, a local load failed before") << failed(withMethod(TranscriptionMethod::openAI, false))
                                                           << Status();
    }
    void theStatusLine() {
        QFETCH(SidebarModelFacts, facts);
        QFETCH(Status, expected);
        // Compares the optionals themselves, so a status where none is expected fails, and so does
        // a missing one.
        QCOMPARE(modelStatus(facts), expected);
    }
};

// Runs with a QCoreApplication only, so a test added here cannot create widgets.
QTEST_GUILESS_MAIN(tst_SidebarModelStatus)
#include "tst_SidebarModelStatus.moc"
