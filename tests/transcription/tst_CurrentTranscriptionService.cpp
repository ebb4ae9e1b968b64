/*
 * Exercises the holder of the transcription service in use: how it replaces the service, passes on
 * its answers, and publishes its model's state and readiness. A test builds a Link, whose factory
 * records the Setup the holder hands over and returns a CombinedTranscriptionService running on
 * the testbed's recognizers. The test then plays the service's part by calling the recorded
 * callbacks or setting modelState, and reads what arrived in heard and in the published
 * properties. Answers and state changes arrive through the event loop, so tests settle pending
 * work before they act, and wait or send posted events before they check.
 */
#include "PendingWork.h"
#include "RecordingManagerTestbed.h"

#include "platform/MainThread.h"
#include "transcription/CurrentTranscriptionService.h"
#include "transcription/TranscriptionError.h"

#include <QTest>

#include <memory>

// QTest finds data columns by metatype, so the enums passed to addColumn and QFETCH are declared
// here.
Q_DECLARE_METATYPE(TranscriptionMethod)
Q_DECLARE_METATYPE(RecognizerModelState)
Q_DECLARE_METATYPE(CurrentTranscriptionService::ModelState)

namespace {

using Setup = CurrentTranscriptionService::Setup;

// A current service over real transcription services (their recognizers from
// the testbed), keeping every setup it was given and what reached its handlers
// in order, with the method's locality as the test sets it.
struct Link {
    // Declared before current and so destroyed after it: the services the factory makes are built
    // on this bed's recognizers.
    RecordingManagerTestbed bed;
    // Read when the handler is called, and independent of the method given to replace(): a test
    // can run an openAI service and still have it count as local.
    bool local = false;
    QList<Setup> setups;
    QStringList heard;
    // Held by pointer so that a test can destroy the service holder while heard stays readable.
    std::unique_ptr<CurrentTranscriptionService> current;

    // The lambdas capture this, so a Link has to stay where it was built; a moved or copied one
    // would leave them writing to the old object.
    Link() {
        current = std::make_unique<CurrentTranscriptionService>(
            [this](Setup setup) {
                // The callbacks recorded here are the same ones the service receives, so a test
                // that calls setups.last().resultCallback acts just as an answering service would.
                setups.append(setup);
                const CombinedTranscriptionService::Collaborators collaborators{
                    .recognizers = bed.recognizers, .keySource = bed.keySource()};
                return CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback,
                                                            setup.method, setup.whisperKitModelSize,
                                                            std::nullopt, collaborators);
            },
            CurrentTranscriptionService::Handlers{
                .result = [this](const TranscriptionResult& result) { heard.append(result.text); },
                .error = [this](const TranscriptionError& error) { heard.append(error.description()); },
                .isLocalMethod = [this] { return local; }});
    }
};

} // namespace

// Holds no state of its own: each test builds its own Link, so nothing set or heard in one row
// reaches the next.
class tst_CurrentTranscriptionService : public QObject {
    Q_OBJECT
private slots:
    void replacing_data() {
        QTest::addColumn<TranscriptionMethod>("method");
        // What isTranscriptionModelLoading should read straight after replace(), before the event
        // loop has run.
        QTest::addColumn<bool>("loading");
        QTest::newRow("cloud") << TranscriptionMethod::openAI << false;
        QTest::newRow("Parakeet") << TranscriptionMethod::fluidAudio << true;
        QTest::newRow("Whisper") << TranscriptionMethod::whisperKit << true;
    }
    // A new service starts with its model not loaded; a local one's is loading.
    void replacing() {
        QFETCH(TranscriptionMethod, method);
        QFETCH(bool, loading);
        // link.local stays false in all three rows, so the true expected for Parakeet and Whisper
        // cannot come from the isLocalMethod handler.
        Link link;
        // Set to true first, so that finding it false afterwards shows that replace() cleared it.
        link.current->transcriptionModelLoaded = true;
        link.current->replace(method, QStringLiteral("some-model"));
        QCOMPARE(link.current->isTranscriptionModelLoading(), loading);
        QVERIFY(!link.current->transcriptionModelLoaded());
        QCOMPARE(link.setups.size(), 1);
        QCOMPARE(link.setups.last().method, method);
        QCOMPARE(link.setups.last().whisperKitModelSize, QStringLiteral("some-model"));
        QCOMPARE(link.current->get(), link.current->shared().get());
        // Needed beside the comparison above, which two null pointers would also pass.
        QVERIFY(link.current->get());
    }

    // Work queued before an answer (a stop, a change of method) runs first.
    void answersComeAfterTheWorkQueuedBeforeThem() {
        Link link;
        link.current->replace(TranscriptionMethod::openAI, QString());
        // Lets the work queued by the replacement finish, so that the order checked below comes
        // from the three steps of this test alone.
        QVERIFY(settlePendingWork());
        MainThread::post([&] { link.heard.append("queued"); });
        link.setups.last().resultCallback(
            makeResult(0, QStringLiteral("system"), false, QStringLiteral("spoken")));
        link.setups.last().errorCallback(TranscriptionError::apiKeyMissing());
        // Still empty although both callbacks have returned: an answer is queued even when it is
        // given on the main thread, and the handlers run later from the event loop.
        QVERIFY(link.heard.isEmpty());
        QTRY_COMPARE(link.heard.size(), 3);
        QCOMPARE(link.heard,
                 QStringList({"queued", "spoken", TranscriptionError::apiKeyMissing().description()}));
    }

    // An answer a replaced service gave, before or after the replacement, is
    // not heard; the new service's is.
    void aReplacedServiceIsNotHeard() {
        Link link;
        link.current->replace(TranscriptionMethod::openAI, QString());
        // Copied because the second replace() appends another setup, after which last() means the
        // new service's.
        const Setup old = link.setups.last();
        // Shares ownership, so the old service survives its replacement and can still change its
        // modelState below.
        auto oldService = link.current->shared();
        QVERIFY(settlePendingWork());
        // Given while the old service is current, but still queued when replace() runs on the next
        // line. Its text must not be heard, so whether the service is still current has to be
        // judged on delivery, not when the answer is given.
        old.resultCallback(makeResult(0, QStringLiteral("system"), false, QStringLiteral("before")));
        link.current->replace(TranscriptionMethod::openAI, QString());
        QVERIFY(settlePendingWork());
        // Taken after settling, so it holds the state published for the new service, against which
        // a stray change from the old one would show.
        const auto stateBefore = link.current->whisperKitModelState();
        old.resultCallback(makeResult(1, QStringLiteral("system"), false, QStringLiteral("after")));
        old.errorCallback(TranscriptionError::modelNotLoaded());
        oldService->modelState = RecognizerModelState::prewarmed;
        // Delivers what is already posted, so the checks below find silence because the answers
        // were dropped and not because they are still waiting.
        QCoreApplication::sendPostedEvents();
        QVERIFY(link.heard.isEmpty());
        QCOMPARE(link.current->whisperKitModelState(), stateBefore);
        link.setups.last().resultCallback(
            makeResult(2, QStringLiteral("system"), false, QStringLiteral("new")));
        // The same state that was ignored from the old service is published from the new one,
        // which shows that the source made the difference and not the value.
        link.current->get()->modelState = RecognizerModelState::prewarmed;
        QTRY_COMPARE(link.heard, QStringList({"new"}));
        QTRY_COMPARE(link.current->whisperKitModelState(),
                     CurrentTranscriptionService::ModelState::prewarmed);
    }

    // The service may outlive the link and still answer.
    void answersAfterTheLinkIsGoneGoNowhere() {
        Link link;
        link.current->replace(TranscriptionMethod::openAI, QString());
        const Setup setup = link.setups.last();
        // Keeps the service alive after current is destroyed, so its modelState can still be set
        // with no holder left to publish it.
        auto service = link.current->shared();
        QVERIFY(settlePendingWork());
        // Queued before the reset and delivered after it, while "late" below is called after the
        // reset. The two cover both sides of the holder's destruction.
        setup.resultCallback(makeResult(0, QStringLiteral("system"), false, QStringLiteral("pending")));
        link.current.reset();
        setup.resultCallback(makeResult(1, QStringLiteral("system"), false, QStringLiteral("late")));
        setup.errorCallback(TranscriptionError::apiKeyMissing());
        service->modelState = RecognizerModelState::loaded;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(link.heard.isEmpty());
    }

    // Downloaded still counts as loading and prewarmed already counts as loaded. Unloaded and
    // unloading set neither flag, and no state sets both.
    void modelStates_data() {
        QTest::addColumn<RecognizerModelState>("state");
        QTest::addColumn<CurrentTranscriptionService::ModelState>("published");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("loaded");
        using R = RecognizerModelState;
        using M = CurrentTranscriptionService::ModelState;
        QTest::newRow("unloaded") << R::unloaded << M::unloaded << false << false;
        QTest::newRow("unloading") << R::unloading << M::unloading << false << false;
        QTest::newRow("loading") << R::loading << M::loading << true << false;
        QTest::newRow("prewarming") << R::prewarming << M::prewarming << true << false;
        QTest::newRow("downloading") << R::downloading << M::downloading << true << false;
        QTest::newRow("downloaded") << R::downloaded << M::downloaded << true << false;
        QTest::newRow("loaded") << R::loaded << M::loaded << false << true;
        QTest::newRow("prewarmed") << R::prewarmed << M::prewarmed << false << true;
    }
    // The current service's model state, published with the readiness it means.
    void modelStates() {
        QFETCH(RecognizerModelState, state);
        QFETCH(CurrentTranscriptionService::ModelState, published);
        QFETCH(bool, loading);
        QFETCH(bool, loaded);
        Link link;
        link.current->replace(TranscriptionMethod::openAI, QString());
        QVERIFY(settlePendingWork());
        // Start from the opposite flags so every row shows a change.
        link.current->isTranscriptionModelLoading = !loading;
        link.current->transcriptionModelLoaded = !loaded;
        // In the downloading row the flags start as loading false and loaded true, and this change
        // has to turn them into true and false.
        link.current->get()->modelState = state;
        QTRY_COMPARE(link.current->isTranscriptionModelLoading(), loading);
        QTRY_COMPARE(link.current->transcriptionModelLoaded(), loaded);
        // Compared without waiting, so the state has to be published by the time both flags have
        // their new values.
        QCOMPARE(link.current->whisperKitModelState(), published);
    }

    void readiness_data() {
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("answer");
        // The state the service's model is in when the answer arrives. It decides the local
        // modelNotLoaded rows, while a local result means loaded even though the state here is
        // unloaded.
        QTest::addColumn<RecognizerModelState>("modelState");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("loaded");
        using State = RecognizerModelState;
        // Each row starts from loading and not loaded, the opposite of what a
        // result of a local model means, or from not loading and loaded for the errors.
        QTest::newRow("local result: loaded") << true << "result" << State::unloaded << false << true;
        QTest::newRow("cloud result: as it was") << false << "result" << State::unloaded << true << false;
        // A chunk that gave up waiting is no sign of a load: only the model's state is.
        QTest::newRow("local model not loaded, no load running: not loading")
            << true << "modelNotLoaded" << State::unloaded << false << false;
        QTest::newRow("local model not loaded, its load running: loading")
            << true << "modelNotLoaded" << State::loading << true << false;
        QTest::newRow("local model not loaded, downloading: loading")
            << true << "modelNotLoaded" << State::downloading << true << false;
        QTest::newRow("cloud model not loaded: as it was")
            << false << "modelNotLoaded" << State::unloaded << false << true;
        QTest::newRow("local other error: as it was") << true << "apiKeyMissing" << State::loading << false << true;
    }
    // What an answer says about the model, before the handler hears it.
    void readiness() {
        QFETCH(bool, local);
        QFETCH(QString, answer);
        QFETCH(RecognizerModelState, modelState);
        QFETCH(bool, loading);
        QFETCH(bool, loaded);
        Link link;
        link.current->replace(TranscriptionMethod::openAI, QString());
        QVERIFY(settlePendingWork());
        // Set and settled before the flags are prepared below, because publishing a state sets
        // both flags itself and would overwrite their starting values.
        link.current->get()->modelState = modelState;
        QVERIFY(settlePendingWork());
        link.local = local;
        const bool isResult = answer == QLatin1String("result");
        // A result starts from loading true and loaded false, an error from false and true. For a
        // local modelNotLoaded with the state at loading, the pair must therefore flip to true and
        // false.
        link.current->isTranscriptionModelLoading = isResult;
        link.current->transcriptionModelLoaded = !isResult;
        if (isResult)
            link.setups.last().resultCallback(makeResult(0, QStringLiteral("system"), false));
        else
            link.setups.last().errorCallback(answer == QLatin1String("modelNotLoaded")
                                                 ? TranscriptionError::modelNotLoaded()
                                                 : TranscriptionError::apiKeyMissing());
        // One entry is enough to wait for, whatever its text: the flags are settled before the
        // handler hears the answer, so they are compared below without waiting.
        QTRY_COMPARE(link.heard.size(), 1);
        QCOMPARE(link.current->isTranscriptionModelLoading(), loading);
        QCOMPARE(link.current->transcriptionModelLoaded(), loaded);
    }
};

QTEST_MAIN(tst_CurrentTranscriptionService)
#include "tst_CurrentTranscriptionService.moc"
