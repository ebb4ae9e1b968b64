/*
 * Runs a CombinedTranscriptionService against scripted Whisper and Parakeet recognizers and checks
 * the results, errors, deleted files and model states it produces. A test scripts the answers on
 * m_recognizers, builds a service with make(), hands it chunks made by finished() or eager(), and
 * lets the QTRY macros run the event loop until the service's callbacks have filled m_results or
 * m_errors. The timeout and the timer factory are read when make() runs, so a test has to set them
 * before that call. All tests share one object, so init() rebuilds its state and cleanup() lets
 * outstanding work finish before the next test.
 */
#include "ChunkFiles.h"
#include "PendingWork.h"

#include "support/FakeSpeechRecognizers.h"
#include "support/ManualClock.h"
#include "transcription/CombinedTranscriptionService.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Counts the Whisper creations that have answered, so a test knows when a load
// has ended without guessing how long it takes.
class CountingRecognizers : public FakeSpeechRecognizers {
public:
    int whisperCreationsAnswered() const { return m_answered.load(); }

    // Leaves scripting and call recording to the base fake and just wraps the completion. The
    // wrapper captures this, so the recognizers must outlive any answer still to come.
    void createWhisperRecognizer(
        const WhisperRecognizerConfig& config,
        std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) override {
        FakeSpeechRecognizers::createWhisperRecognizer(
            config, [this, completion](Result<std::shared_ptr<WhisperRecognizer>> result) {
                // The service's completion runs before the count goes up. A test that sees the new
                // count therefore knows the completion has returned and that whatever it posted is
                // already queued.
                completion(std::move(result));
                ++m_answered;
            });
    }

private:
    // Atomic so that the test can poll the count whichever thread an answer arrives on.
    std::atomic<int> m_answered = 0;
};

} // namespace

// The on-device paths of the transcription service, against scripted recognizers.
class tst_CombinedTranscriptionService : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after every test function, and again for each data
    // row.
    void init();
    void cleanup();

    void finishedChunkSystemThenMicrophone();
    void eagerSnapshotIsTranscribedAndRemoved();
    void eagerWhileAnotherIsInFlightIsDroppedAndRemoved();
    void eagerWhileModelIsNotLoadedIsDroppedAndRemoved();
    // Qt Test pairs a function with its table by the _data suffix, so the two names must be
    // changed together.
    void finishedChunkWaitsForTheModel_data();
    void finishedChunkWaitsForTheModel();
    void silentRecognizerCostsOnlyItsFile();
    void silentRecognizerReleasesTheEagerGate();
    void recognizerFailure_data();
    void recognizerFailure();
    void laterModelChoiceWinsOverASlowerLoad_data();
    void laterModelChoiceWinsOverASlowerLoad();
    void modelChoiceWhileParakeetIsSelectedIsOnlyStored();
    void methodChangeKeepsTheOtherEngine();
    void whisperModelLocation_data();
    void whisperModelLocation();
    void loadFailureResetsStateBeforeReporting();
    void parakeetSkipsTinyFiles_data();
    void parakeetSkipsTinyFiles();
    void droppedServiceDeliversNothing();
    void droppedServiceRemovesAdmittedSnapshot();
    void overlapWithThePreviousText_data();
    void overlapWithThePreviousText();
    void storeReplacesByChunkSourceAndKind();
    void pendingChunksAreCountedByRecording();

private:
    // Builds a service whose callbacks append to m_results and m_errors. The callbacks capture
    // this, so answers from one test would land in the lists of the next if they were still under
    // way. The key source offers no key, and the default model is one that init() puts on disk.
    std::shared_ptr<CombinedTranscriptionService> make(TranscriptionMethod method,
                                                       const QString& model = QStringLiteral("whisper-tiny"),
                                                       std::optional<QString> folder = std::nullopt) {
        // m_timeout and m_timers are taken over here; changing them after make() is not how a test
        // should adjust the service. The modelWait of 100 ms is the step by which the model-wait
        // test advances its manual clock.
        const TranscriptionCollaborators collaborators{
            .recognizers = *m_recognizers,
            .keySource = OpenAIKeySource{.apiKey = [] { return std::nullopt; },
                                         .hasValidAPIKey = [] { return false; }},
            .recognizerTimeout = m_timeout,
            .modelWait = 100ms,
            .timers = m_timers};
        return CombinedTranscriptionService::create(
            [this](const TranscriptionResult& result) { m_results.append(result); },
            [this](const TranscriptionError& error) { m_errors.append(error.description()); }, method, model,
            folder, collaborators);
    }
    // Chunks start ten seconds apart, so index 4 begins at 09:15:40 when m_start is 09:15:00. The
    // files go into the recording folder.
    AudioChunk finished(qint64 index) {
        return ChunkFiles::finished(m_recording->path(), index, m_start.addSecs(10 * index));
    }
    // Snapshots go into a folder apart from the recording. Index 1 with 3000 milliseconds gives
    // eager_system_1_3000.wav, the name that the overlap test scripts an answer for.
    AudioChunk eager(qint64 index, int milliseconds) {
        return ChunkFiles::eager(m_temporary->path(), index, milliseconds, m_start.addSecs(10 * index));
    }
    static bool exists(const QUrl& url) { return QFile::exists(url.toLocalFile()); }
    static QString name(const QUrl& url) { return QFileInfo(url.toLocalFile()).fileName(); }

    std::unique_ptr<CountingRecognizers> m_recognizers;
    std::unique_ptr<QTemporaryDir> m_recording;
    std::unique_ptr<QTemporaryDir> m_temporary;
    // A fixed UTC time keeps timestamps independent of the machine's clock and time zone.
    QDateTime m_start = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);
    // Far longer than a test runs, so a recognizer that stays silent does not time out unless the
    // test shortens this first.
    std::chrono::milliseconds m_timeout = 5min;
    // Default-constructed unless a test puts in the factory of a ManualClock.
    SingleShotTimer::Factory m_timers;
    QList<TranscriptionResult> m_results;
    QStringList m_errors;
};

// Replacing the QTemporaryDir objects also deletes the previous test's folders. The model folder
// lies inside m_temporary, so that directory has to be created before the path is set.
void tst_CombinedTranscriptionService::init() {
    m_recognizers = std::make_unique<CountingRecognizers>();
    m_recording = std::make_unique<QTemporaryDir>();
    m_temporary = std::make_unique<QTemporaryDir>();
    m_recognizers->modelFolder = m_temporary->filePath("models");
    // The Whisper models the tests load are downloaded.
    for (const char* model : {"whisper-tiny", "whisper-base"})
        QVERIFY(FakeSpeechRecognizers::makeModel(QDir(m_recognizers->modelFolder).filePath(model)));
    // Tests change these two. A factory left over here would belong to a ManualClock that was
    // local to an earlier test and is gone.
    m_timeout = 5min;
    m_timers = {};
    m_results.clear();
    m_errors.clear();
}

void tst_CombinedTranscriptionService::cleanup() {
    // Late answers of a test must not reach the next one.
    QVERIFY(settlePendingWork());
}

// Checks that one finished chunk yields two results in a fixed order, with surrounding white space
// trimmed from the text and the chunk's index and start time carried over.
void tst_CombinedTranscriptionService::finishedChunkSystemThenMicrophone() {
    auto& answers = m_recognizers->whisper->answers;
    // The system file answers slowly; the microphone file must still come second.
    answers.scriptFile("system_audio_4.wav", FakeAnswer::success(" Welcome to the review \n", 150ms));
    // This answer has no delay, so it would overtake the system file's 150 ms if both files were
    // sent to the recognizer together.
    answers.scriptFile("mic_audio_4.wav", FakeAnswer::success("Thanks for having me"));
    auto service = make(TranscriptionMethod::whisperKit);
    QTRY_VERIFY(service->modelLoaded());
    const auto chunk = finished(4);
    service->transcribeChunk(chunk, 4);

    QTRY_COMPARE(m_results.size(), 2);
    // The calls are compared as well as the results, since sorted results alone would not show
    // that the files were sent one after the other.
    QCOMPARE(answers.calls(),
             QStringList({chunk.systemAudioURL.toLocalFile(), chunk.micAudioURL.toLocalFile()}));
    QCOMPARE(m_results[0].source, QStringLiteral("system"));
    QCOMPARE(m_results[0].text, QStringLiteral("Welcome to the review"));
    QCOMPARE(m_results[1].source, QStringLiteral("mic"));
    QCOMPARE(m_results[1].text, QStringLiteral("Thanks for having me"));
    for (const auto& result : m_results) {
        QCOMPARE(result.chunkIndex, qint64(4));
        QCOMPARE(result.timestamp, chunk.startTime);
        QVERIFY(!result.isEager);
    }
    QVERIFY(m_errors.isEmpty());
    // A finished chunk's files belong to the recording and must stay, unlike those of an eager
    // snapshot.
    QVERIFY(exists(chunk.systemAudioURL) && exists(chunk.micAudioURL));
}

// An eager snapshot is a temporary file that the service owns once it is handed over: it is
// transcribed, reported as eager and then deleted.
void tst_CombinedTranscriptionService::eagerSnapshotIsTranscribedAndRemoved() {
    m_recognizers->whisper->answers.setFallback(FakeAnswer::success("early words"));
    auto service = make(TranscriptionMethod::whisperKit);
    QTRY_VERIFY(service->modelLoaded());
    const auto snapshot = eager(2, 3000);
    service->transcribeChunk(snapshot, 2);

    QTRY_COMPARE(m_results.size(), 1);
    QVERIFY(m_results[0].isEager);
    QCOMPARE(m_results[0].source, QStringLiteral("system"));
    // The deletion may follow the delivery of the result, so it is waited for. The next check does
    // not wait, so the gate has to be open by the time the file is gone.
    QTRY_VERIFY(!exists(snapshot.systemAudioURL));
    QVERIFY(!service->eagerTranscriptionInFlight());
}

// At most one snapshot is in flight. A second one is dropped instead of queued, and dropping it
// includes deleting its file without reporting an error.
void tst_CombinedTranscriptionService::eagerWhileAnotherIsInFlightIsDroppedAndRemoved() {
    auto& answers = m_recognizers->whisper->answers;
    answers.setFallback(FakeAnswer::never());
    auto service = make(TranscriptionMethod::whisperKit);
    QTRY_VERIFY(service->modelLoaded());
    const auto first = eager(1, 3000);
    const auto second = eager(1, 6000);
    service->transcribeChunk(first, 1);
    // The first snapshot must have reached the recognizer before the second is handed over, or the
    // call count below would prove nothing.
    QTRY_COMPARE(answers.waitingCount(), 1);
    service->transcribeChunk(second, 1);

    // Checked without waiting: a refused snapshot is deleted before transcribeChunk returns. The
    // file of the first must survive, as the recognizer is still working on it.
    QVERIFY(!exists(second.systemAudioURL));
    QVERIFY(exists(first.systemAudioURL));
    QCOMPARE(answers.calls().size(), 1);
    answers.answerWaiting(FakeAnswer::success("first snapshot"));
    QTRY_COMPARE(m_results.size(), 1);
    QTRY_VERIFY(!exists(first.systemAudioURL));
    QVERIFY(m_errors.isEmpty());
}

// The creation never answers, so the model stays in the loading state for the whole test. A
// snapshot is not worth waiting for, so it is deleted at once and does not close the gate.
void tst_CombinedTranscriptionService::eagerWhileModelIsNotLoadedIsDroppedAndRemoved() {
    m_recognizers->whisperCreations.setFallback(FakeAnswer::never());
    auto service = make(TranscriptionMethod::whisperKit);
    const auto snapshot = eager(0, 3000);
    service->transcribeChunk(snapshot, 0);

    QVERIFY(!exists(snapshot.systemAudioURL));
    QVERIFY(!service->eagerTranscriptionInFlight());
    QVERIFY(settlePendingWork());
    QCOMPARE(service->modelState(), RecognizerModelState::loading);
    QVERIFY(m_errors.isEmpty());
    // The one creation is the one started by make(); the dropped snapshot must not start another
    // load.
    QCOMPARE(m_recognizers->whisperCreations.calls().size(), 1);
}

void tst_CombinedTranscriptionService::finishedChunkWaitsForTheModel_data() {
    QTest::addColumn<TranscriptionMethod>("method");
    QTest::addColumn<bool>("loadsInTime");
    QTest::newRow("whisper loads") << TranscriptionMethod::whisperKit << true;
    QTest::newRow("whisper never loads") << TranscriptionMethod::whisperKit << false;
    QTest::newRow("parakeet loads") << TranscriptionMethod::fluidAudio << true;
    QTest::newRow("parakeet never loads") << TranscriptionMethod::fluidAudio << false;
}

// A finished chunk, unlike a snapshot, waits for its model. The manual clock stands still until it
// is advanced, so each wait can be examined before it ends.
void tst_CombinedTranscriptionService::finishedChunkWaitsForTheModel() {
    QFETCH(TranscriptionMethod, method);
    QFETCH(bool, loadsInTime);
    ManualClock clock;
    m_timers = clock.timers();
    // The load ends within the first wait of 100 ms, but after the chunk has met the gate.
    const auto load = loadsInTime ? FakeAnswer::success({}, 50ms) : FakeAnswer::failed("no model here");
    m_recognizers->whisperCreations.setFallback(load);
    m_recognizers->parakeetCreations.setFallback(load);
    m_recognizers->whisper->answers.setFallback(FakeAnswer::success("spoken words"));
    m_recognizers->parakeet->answers.setFallback(FakeAnswer::success("spoken words"));
    auto service = make(method);
    service->transcribeChunk(finished(3), 3);
    // One pending timer shows that the chunk has met the unloaded model and begun its first wait.
    QTRY_COMPARE(clock.pendingCount(), 1);

    if (loadsInTime) {
        QTRY_VERIFY(method == TranscriptionMethod::whisperKit ? service->modelLoaded()
                                                              : service->fluidModelLoaded());
        // The model is ready but the clock has not moved, so the chunk is still in its wait.
        // Advancing by 100 ms ends the wait, and both files are then transcribed.
        QVERIFY(m_results.isEmpty());
        clock.advance(100ms);
        QTRY_COMPARE(m_results.size(), 2);
        QCOMPARE(m_results[0].chunkIndex, qint64(3));
        QVERIFY(m_errors.isEmpty());
        return;
    }
    // The failed load reports itself once, apart from anything the waiting chunk will report
    // later.
    QTRY_COMPARE(m_errors.size(), 1);
    // Said for the user: the engine's reason is the log's.
    QVERIFY(m_errors[0].startsWith("API error: The "));
    QVERIFY(m_errors[0].contains("could not be loaded"));
    QVERIFY(!m_errors[0].contains("no model here"));
    // The first wait ends and a second begins, with no new error. When that ends too, after 200 ms
    // on the clock in all, the chunk gives up and adds the second error.
    clock.advance(100ms);
    QTRY_COMPARE(clock.pendingCount(), 1);
    QCOMPARE(m_errors.size(), 1);
    clock.advance(100ms);
    QTRY_COMPARE(m_errors.size(), 2);
    // The rows for both engines expect this same wording, the Parakeet row included.
    QCOMPARE(m_errors[1], QStringLiteral("Whisper model is not loaded"));
    // The chunk has given up: nothing waits any more.
    QVERIFY(settlePendingWork());
    QCOMPARE(clock.pendingCount(), 0);
    QCOMPARE(m_errors.size(), 2);
    QVERIFY(m_results.isEmpty());
}

// Four files are sent and one gets no answer. After the 200 ms timeout that file costs one error,
// while the microphone file of its own chunk and both files of the next still give three results.
void tst_CombinedTranscriptionService::silentRecognizerCostsOnlyItsFile() {
    m_timeout = 200ms;
    auto& answers = m_recognizers->whisper->answers;
    answers.scriptFile("system_audio_0.wav", FakeAnswer::never());
    answers.scriptFile("mic_audio_0.wav", FakeAnswer::success("zero from me"));
    answers.scriptFile("system_audio_1.wav", FakeAnswer::success("one from the room"));
    answers.scriptFile("mic_audio_1.wav", FakeAnswer::success("one from me"));
    auto service = make(TranscriptionMethod::whisperKit);
    QTRY_VERIFY(service->modelLoaded());
    service->transcribeChunk(finished(0), 0);
    service->transcribeChunk(finished(1), 1);

    QTRY_COMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors[0].startsWith("API error: The speech recognizer did not answer"),
             qPrintable(m_errors[0]));
    QTRY_COMPARE(m_results.size(), 3);
    // The ids are sorted because the order between the two chunks is not what is tested. An id
    // joins index, source and kind, as in 0-mic-final.
    QStringList ids;
    for (const auto& result : m_results)
        ids.append(result.id());
    ids.sort();
    QCOMPARE(ids, QStringList({"0-mic-final", "1-mic-final", "1-system-final"}));

    // The answer that comes after all is not handled a second time.
    answers.answerWaiting(FakeAnswer::success("too late"));
    // The timeout has already settled this file, so the late success must add neither a result nor
    // a second error.
    QVERIFY(settlePendingWork());
    QCOMPARE(m_results.size(), 3);
    QCOMPARE(m_errors.size(), 1);
}

// A snapshot that gets no answer must not keep the gate closed for good, or no later snapshot
// would be accepted.
void tst_CombinedTranscriptionService::silentRecognizerReleasesTheEagerGate() {
    m_timeout = 150ms;
    auto& answers = m_recognizers->whisper->answers;
    // The scripted silence is used up by the first call; the second snapshot gets the fallback.
    answers.script(FakeAnswer::never());
    answers.setFallback(FakeAnswer::success("next snapshot"));
    auto service = make(TranscriptionMethod::whisperKit);
    QTRY_VERIFY(service->modelLoaded());
    const auto stuck = eager(0, 3000);
    service->transcribeChunk(stuck, 0);
    // The gate closes before transcribeChunk returns, so this needs no waiting.
    QVERIFY(service->eagerTranscriptionInFlight());

    QTRY_VERIFY(!service->eagerTranscriptionInFlight());
    QTRY_VERIFY(!exists(stuck.systemAudioURL));
    service->transcribeChunk(eager(0, 6000), 0);
    // The one result can come only from the second snapshot. The error list stays empty because a
    // snapshot's timeout is not reported.
    QTRY_COMPARE(m_results.size(), 1);
    QVERIFY(m_errors.isEmpty());
}

void tst_CombinedTranscriptionService::recognizerFailure_data() {
    QTest::addColumn<bool>("isEager");
    QTest::newRow("finished chunk") << false;
    QTest::newRow("eager snapshot") << true;
}

// A failure is reported once per file for a finished chunk, but passes silently for a snapshot,
// whose audio the finished chunk is expected to cover again.
void tst_CombinedTranscriptionService::recognizerFailure() {
    QFETCH(bool, isEager);
    m_recognizers->parakeet->answers.setFallback(FakeAnswer::failed("decoder crashed"));
    auto service = make(TranscriptionMethod::fluidAudio);
    QTRY_VERIFY(service->fluidModelLoaded());
    service->transcribeChunk(isEager ? eager(5, 3000) : finished(5), 5);

    if (isEager) {
        QTRY_VERIFY(!service->eagerTranscriptionInFlight());
        QVERIFY(settlePendingWork());
        QVERIFY(m_errors.isEmpty());
    } else {
        QTRY_COMPARE(m_errors.size(), 2); // the system file, then the microphone file
        QCOMPARE(m_errors[0], QStringLiteral("API error: decoder crashed"));
    }
    QVERIFY(m_results.isEmpty());
}

void tst_CombinedTranscriptionService::laterModelChoiceWinsOverASlowerLoad_data() {
    QTest::addColumn<bool>("staleLoadSucceeds");
    QTest::newRow("stale load succeeds") << true;
    QTest::newRow("stale load fails") << false;
}

// Two loads overlap: whisper-tiny answers after 300 ms, whisper-base without a scripted delay. The
// later choice must stay in place when the older answer arrives, whether that answer is a success
// or a failure.
void tst_CombinedTranscriptionService::laterModelChoiceWinsOverASlowerLoad() {
    QFETCH(bool, staleLoadSucceeds);
    auto slow = std::make_shared<FakeWhisperRecognizer>();
    auto chosen = std::make_shared<FakeWhisperRecognizer>();
    chosen->answers.setFallback(FakeAnswer::success("from the chosen model"));
    // Handed out in the order of creation: slow goes to whisper-tiny and chosen to whisper-base,
    // so the calls on each show which model did the work.
    m_recognizers->nextWhisperRecognizers({slow, chosen});
    m_recognizers->whisperCreations.scriptFile("whisper-tiny",
                                               staleLoadSucceeds ? FakeAnswer::success({}, 300ms)
                                                                 : FakeAnswer::failed("checksum mismatch", 300ms));
    auto service = make(TranscriptionMethod::whisperKit, "whisper-tiny");
    QCOMPARE(m_recognizers->whisperCreations.calls().size(), 1);

    service->setWhisperKitModelSize("whisper-base");
    // The new choice counts as not loaded as soon as it is made, even though the earlier load is
    // still running.
    QVERIFY(!service->modelLoaded());
    const QDir models(m_recognizers->modelFolder);
    QCOMPARE(m_recognizers->whisperCreations.calls(),
             QStringList(
                 {"folder:" + models.filePath("whisper-tiny"), "folder:" + models.filePath("whisper-base")}));
    QTRY_VERIFY(service->modelLoaded());
    // The chosen model answers first and makes the count 1. The stale answer makes it 2, and only
    // then do the checks below mean anything.
    QTRY_COMPARE(m_recognizers->whisperCreationsAnswered(), 2);
    // Whatever the stale answer posted has run.
    QCoreApplication::processEvents();
    QVERIFY(service->modelLoaded());
    QVERIFY(!service->isLoadingModel());
    QCOMPARE(service->modelState(), RecognizerModelState::loaded);
    QVERIFY(m_errors.isEmpty());

    service->transcribeChunk(finished(0), 0);
    QTRY_COMPARE(m_results.size(), 2);
    // Both files of the chunk must go to the chosen recognizer, even in the row where the stale
    // load succeeded and produced a usable one.
    QCOMPARE(slow->answers.calls().size(), 0);
    QCOMPARE(chosen->answers.calls().size(), 2);
    QCOMPARE(service->whisperKitModelSize(), QStringLiteral("whisper-base"));

    // Choosing the model that is already loaded must neither unload it nor start a third creation.
    service->setWhisperKitModelSize("whisper-base");
    QVERIFY(service->modelLoaded());
    QCOMPARE(m_recognizers->whisperCreations.calls().size(), 2);
}

// With Parakeet selected, a Whisper choice is remembered but loads nothing, so no creation may
// appear even after pending work has settled.
void tst_CombinedTranscriptionService::modelChoiceWhileParakeetIsSelectedIsOnlyStored() {
    auto service = make(TranscriptionMethod::fluidAudio);
    service->setWhisperKitModelSize("whisper-base");
    QCOMPARE(service->whisperKitModelSize(), QStringLiteral("whisper-base"));
    QVERIFY(settlePendingWork());
    QVERIFY(m_recognizers->whisperCreations.calls().isEmpty());
}

// Switching engines loads the new one and leaves the old one loaded, so modelLoaded() stays true
// throughout.
void tst_CombinedTranscriptionService::methodChangeKeepsTheOtherEngine() {
    auto service = make(TranscriptionMethod::whisperKit);
    QTRY_VERIFY(service->modelLoaded());
    QList<RecognizerModelState> states;
    auto subscription =
        service->modelState.subscribe([&](RecognizerModelState state) { states.append(state); });
    service->setTranscriptionMethod(TranscriptionMethod::fluidAudio);
    QVERIFY(service->modelLoaded());
    QVERIFY(service->isLoadingFluidModel());
    QTRY_VERIFY(service->fluidModelLoaded());
    QVERIFY(service->modelLoaded());
    // The first entry is the current state, delivered on subscribing. The other two come from the
    // Parakeet load, as modelState follows the selected engine.
    QCOMPARE(states, QList<RecognizerModelState>({RecognizerModelState::loaded, RecognizerModelState::loading,
                                                  RecognizerModelState::loaded}));
    QCOMPARE(m_recognizers->parakeetLoads.calls(), QStringList({"/fake/parakeet-v3"}));
}

void tst_CombinedTranscriptionService::whisperModelLocation_data() {
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<bool>("explicitFolder");
    QTest::addColumn<QString>("created"); // relative to the model folder; empty: nothing
    QTest::newRow("on disk") << true << false << "folder:whisper-base";
    // Not fetched by the load: only the download the user asks for fetches it.
    QTest::newRow("not on disk") << false << false << "";
    QTest::newRow("folder given") << false << true << "folder:given";
}

// Checks which folder the service asks the recognizer factory to load from, and that it asks for
// nothing when the model is not on disk.
void tst_CombinedTranscriptionService::whisperModelLocation() {
    QFETCH(bool, onDisk);
    QFETCH(bool, explicitFolder);
    QFETCH(QString, created);
    const QDir models(m_recognizers->modelFolder);
    // Taking away this one part leaves the model's folder in place but incomplete, which must
    // count as not being on disk.
    if (!onDisk)
        QVERIFY(QDir(models.filePath("whisper-base/AudioEncoder.mlmodelc")).removeRecursively());
    // The test does not create this folder, so the row shows that an explicit path is passed on as
    // given.
    const auto given = explicitFolder ? std::optional(models.filePath("given")) : std::nullopt;
    auto service = make(TranscriptionMethod::whisperKit, "whisper-base", given);
    if (created.isEmpty()) {
        QVERIFY(settlePendingWork());
        QVERIFY(!service->modelLoaded() && !service->isLoadingModel());
        QCOMPARE(service->modelState(), RecognizerModelState::unloaded);
        QVERIFY(m_recognizers->whisperCreations.calls().isEmpty());
        QVERIFY(m_errors.isEmpty());
        return;
    }
    QTRY_VERIFY(service->modelLoaded());
    // Swaps the relative name for a full path: folder:given becomes folder: followed by the path
    // of given inside the model folder.
    const QString expected = created.startsWith("folder:")
                                 ? "folder:" + models.filePath(created.mid(QStringLiteral("folder:").size()))
                                 : created;
    QCOMPARE(m_recognizers->whisperCreations.calls(), QStringList({expected}));
    const auto config = m_recognizers->whisperConfigs().first();
    // Exactly one of model name and model folder may be set in a configuration.
    QCOMPARE(config.model.has_value(), !config.modelFolder.has_value());
    QVERIFY(config.load && config.download && !config.prewarm && config.verbose);
}

// Whoever handles the load error may look at the service at once, so its state must already be
// back to unloaded when the callback runs.
void tst_CombinedTranscriptionService::loadFailureResetsStateBeforeReporting() {
    m_recognizers->whisperCreations.setFallback(FakeAnswer::failed("checksum mismatch"));
    // Declared ahead of the callback, which captures it by reference. The callback must not run
    // before create() has returned, since the pointer is still null until then.
    std::shared_ptr<CombinedTranscriptionService> service;
    bool resetFirst = false;
    const TranscriptionCollaborators collaborators{
        .recognizers = *m_recognizers,
        .keySource =
            OpenAIKeySource{.apiKey = [] { return std::nullopt; }, .hasValidAPIKey = [] { return false; }}};
    service = CombinedTranscriptionService::create(
        {},
        [&](const TranscriptionError& error) {
            m_errors.append(error.description());
            resetFirst = !service->isLoadingModel() && !service->modelLoaded() &&
                         service->modelState() == RecognizerModelState::unloaded;
        },
        TranscriptionMethod::whisperKit, "whisper-tiny", std::nullopt, collaborators);
    // The creation fails without a scripted delay, yet the load is still open here: the failure
    // arrives later, through the event loop.
    QVERIFY(service->isLoadingModel());
    QTRY_COMPARE(m_errors, QStringList({"API error: The Whisper model is on this computer but could not be loaded; "
                                        "its files may be damaged. Download it again, or choose another model."}));
    QVERIFY(resetFirst);
}

void tst_CombinedTranscriptionService::parakeetSkipsTinyFiles_data() {
    QTest::addColumn<int>("systemBytes"); // 0: 2 s of sound
    QTest::addColumn<double>("systemSeconds");
    // 1 means that just the microphone file reached the recognizer, 2 that the system file did as
    // well.
    QTest::addColumn<int>("recognizerCalls");
    QTest::newRow("1024 bytes") << 1024 << 0.0 << 1;
    QTest::newRow("0.49 s") << 0 << 0.49 << 1;
    // The boundary itself counts as long enough: 0.49 s is skipped and 0.5 s is transcribed.
    QTest::newRow("0.5 s") << 0 << 0.5 << 2;
    QTest::newRow("2 s") << 0 << 2.0 << 2;
}

// A system file that is too small is passed over without an error, and the microphone file of the
// same chunk is still transcribed.
void tst_CombinedTranscriptionService::parakeetSkipsTinyFiles() {
    QFETCH(int, systemBytes);
    QFETCH(double, systemSeconds);
    QFETCH(int, recognizerCalls);
    auto chunk = finished(0);
    const QString system = chunk.systemAudioURL.toLocalFile();
    // The finished chunk's system file is overwritten in place, either with plain zero bytes or
    // with a tone of the row's length. The microphone file keeps what ChunkFiles wrote.
    if (systemBytes > 0) {
        QFile file(system);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(systemBytes, '\0'));
    } else {
        ChunkFiles::writeTone(system, systemSeconds, 16000);
    }
    auto& parakeet = *m_recognizers->parakeet;
    parakeet.answers.setFallback(FakeAnswer::success("words"));
    auto service = make(TranscriptionMethod::fluidAudio);
    QTRY_VERIFY(service->fluidModelLoaded());
    service->transcribeChunk(chunk, 0);

    QTRY_COMPARE(m_results.size(), recognizerCalls);
    QCOMPARE(m_results.last().source, QStringLiteral("mic"));
    QCOMPARE(parakeet.sources().size(), recognizerCalls);
    QCOMPARE(parakeet.sources().last(), ParakeetAudioSource::microphone);
    // With two calls the system file comes first; with one call the first and last source are both
    // the microphone.
    QCOMPARE(parakeet.sources().first(),
             recognizerCalls == 2 ? ParakeetAudioSource::system : ParakeetAudioSource::microphone);
    QVERIFY(m_errors.isEmpty());
}

// Once the service is gone its callbacks must stay quiet, even for work that was already with the
// recognizer. The snapshot's file must still be deleted.
void tst_CombinedTranscriptionService::droppedServiceDeliversNothing() {
    auto& answers = m_recognizers->whisper->answers;
    answers.setFallback(FakeAnswer::never());
    auto service = make(TranscriptionMethod::whisperKit);
    QTRY_VERIFY(service->modelLoaded());
    const auto snapshot = eager(1, 3000);
    service->transcribeChunk(finished(0), 0);
    service->transcribeChunk(snapshot, 1);
    // Two waiting calls are the finished chunk's system file and the snapshot, which shows that a
    // snapshot does not queue behind a finished chunk.
    QTRY_COMPARE(answers.waitingCount(), 2);
    // Releases the test's reference before the answers arrive, so they come back to a service that
    // has been let go.
    service.reset();
    answers.answerWaiting(FakeAnswer::success("words"));

    QVERIFY(settlePendingWork());
    QVERIFY(m_results.isEmpty());
    QVERIFY(m_errors.isEmpty());
    QTRY_VERIFY(!exists(snapshot.systemAudioURL));
}

// Covers the time between accepting a snapshot and starting on it. The cloud method accepts one
// without a local model, and the event loop does not run between the acceptance and the reset, so
// the file must be removed by work that outlives the service's owner.
void tst_CombinedTranscriptionService::droppedServiceRemovesAdmittedSnapshot() {
    auto service = make(TranscriptionMethod::openAI);
    const auto snapshot = eager(1, 3000);
    service->transcribeChunk(snapshot, 1);
    QVERIFY(service->eagerTranscriptionInFlight());
    // Replaced before the admitted snapshot's key check has run on the main thread.
    service.reset();

    QTRY_VERIFY(!exists(snapshot.systemAudioURL));
    QVERIFY(m_errors.isEmpty());
}

void tst_CombinedTranscriptionService::overlapWithThePreviousText_data() {
    QTest::addColumn<bool>("newRecording");
    QTest::addColumn<QString>("secondText");
    QTest::newRow("same recording") << false << "and slept";
    QTest::newRow("new recording") << true << "we went home and slept";
}

// Words that repeat the end of the previous text are cut. After "and then we went home", the text
// "We went home and slept" loses its first three words despite the capital and leaves "and slept".
void tst_CombinedTranscriptionService::overlapWithThePreviousText() {
    QFETCH(bool, newRecording);
    QFETCH(QString, secondText);
    auto& answers = m_recognizers->whisper->answers;
    answers.scriptFile("system_audio_0.wav", FakeAnswer::success("and then we went home"));
    answers.scriptFile("system_audio_1.wav", FakeAnswer::success("We went home and slept"));
    answers.scriptFile("eager_system_1_3000.wav", FakeAnswer::success("we went home so"));
    // The microphone files get an empty text, which yields no result, so each chunk here adds just
    // one.
    answers.setFallback(FakeAnswer::success({}));
    auto service = make(TranscriptionMethod::whisperKit);
    QTRY_VERIFY(service->modelLoaded());
    service->transcribeChunk(finished(0), 0);
    QTRY_COMPARE(m_results.size(), 1);
    // A snapshot has the overlap cut too, but does not become the previous text.
    service->transcribeChunk(eager(1, 3000), 1);
    QTRY_COMPARE(m_results.size(), 2);
    // If "we went home so" became the previous text, the finished chunk would find no overlap with
    // its end and keep "We went home and slept", failing the row for the same recording.
    QCOMPARE(m_results[1].text, QStringLiteral("so"));

    if (newRecording)
        service->resetPreviousTranscripts();
    // After the reset there is no previous text, so the row for a new recording expects the whole
    // sentence.
    service->transcribeChunk(finished(1), 1);
    QTRY_COMPARE(m_results.size(), 3);
    // Lower-cased because the rows compare the words that remain, not their capitals.
    QCOMPARE(m_results[2].text.toLower(), secondText);
}

// Checks what the service keeps for a recording folder, as opposed to what it delivers: every
// result reaches the callback, while the stored list keeps one entry per chunk, source and kind.
void tst_CombinedTranscriptionService::storeReplacesByChunkSourceAndKind() {
    auto& answers = m_recognizers->whisper->answers;
    answers.setFallback(FakeAnswer::success("text"));
    auto service = make(TranscriptionMethod::whisperKit);
    QTRY_VERIFY(service->modelLoaded());
    // Snapshots that lie in the recording folder share its list with the finished chunk.
    const auto snapshot = [&](int milliseconds) {
        auto chunk = ChunkFiles::eager(m_recording->path(), 4, milliseconds, m_start.addSecs(40));
        return chunk;
    };
    const QUrl folder = QUrl::fromLocalFile(m_recording->path() + "/");
    service->transcribeChunk(snapshot(3000), 4);
    QTRY_COMPARE(m_results.size(), 1);
    service->transcribeChunk(snapshot(6000), 4);
    QTRY_COMPARE(m_results.size(), 2);
    // Two snapshots were delivered, but the later one has replaced the earlier in the list.
    QCOMPARE(service->meetingTranscripts(folder).size(), 1);

    service->transcribeChunk(finished(3), 3);
    service->transcribeChunk(finished(4), 4);
    // Six deliveries are the two snapshots plus two files from each of the two finished chunks.
    QTRY_COMPARE(m_results.size(), 6);
    QStringList ids;
    for (const auto& result : service->meetingTranscripts(folder))
        ids.append(result.id());
    // The finished text of chunk 4 has displaced its snapshot. Chunk 3 stands first although a
    // snapshot of chunk 4 was stored before it.
    QCOMPARE(ids, QStringList({"3-system-final", "3-mic-final", "4-system-final", "4-mic-final"}));
}

// What a meeting waits for is its own recordings' chunks: an earlier
// recording's chunk still with the engine owes it nothing, while a chunk that
// names no recording counts for every meeting.
void tst_CombinedTranscriptionService::pendingChunksAreCountedByRecording() {
    auto& answers = m_recognizers->whisper->answers;
    answers.setFallback(FakeAnswer::success("spoken words"));
    // The 400 ms keep the earlier recording's chunk pending after the chunk of the own recording
    // is done, which is the state checked below.
    answers.scriptFile("system_audio_2.wav", FakeAnswer::success("an earlier meeting", 400ms));
    auto service = make(TranscriptionMethod::whisperKit);
    QTRY_VERIFY(service->modelLoaded());
    const QSet<QString> own{QStringLiteral("/Recording_own")};
    service->transcribeChunk(finished(1), 1, {.recording = QStringLiteral("/Recording_own"), .settled = {}});
    service->transcribeChunk(finished(2), 2, {.recording = QStringLiteral("/Recording_earlier"), .settled = {}});
    // Both chunks count as soon as they are handed over; passing a set of recordings narrows the
    // count to 1.
    QCOMPARE(service->pendingChunkCount(), qint64(2));
    QCOMPARE(service->pendingChunkCount(own), qint64(1));

    QTRY_COMPARE(service->pendingChunkCount(own), qint64(0));
    QCOMPARE(service->pendingChunkCount(), qint64(1));
    QCOMPARE(service->pendingChunkCount({QStringLiteral("/Recording_earlier")}), qint64(1));
    service->transcribeChunk(finished(3), 3);
    // This chunk was handed over without a recording, so it counts for the own recording too. The
    // earlier recording's chunk still does not.
    QCOMPARE(service->pendingChunkCount(own), qint64(1));
    QTRY_COMPARE(service->pendingChunkCount(), qint64(0));
    QCOMPARE(service->pendingChunkCount(own), qint64(0));
}

// Runs the tests under a QCoreApplication, which supplies the event loop that the QTRY macros
// spin, without needing a display.
QTEST_GUILESS_MAIN(tst_CombinedTranscriptionService)
#include "tst_CombinedTranscriptionService.moc"
