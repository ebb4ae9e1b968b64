/*
 * Tests how OnDeviceEngines loads Whisper and Parakeet, retries after failures and starts files,
 * using fakes whose downloads, loads, creations and answers are scripted. Each test gets its
 * engines from make(), which collects state changes and failures in member lists and takes the
 * time from m_now. A test scripts the fakes, calls load() or loadNow(), waits for the outcome,
 * then compares states, failures and the number of calls. init() renews the fakes and empties the
 * lists before each row, while the folder and m_now carry over.
 */
#include "ChunkFiles.h"

#include "support/FakeSpeechRecognizers.h"
#include "support/LoggedLines.h"
#include "transcription/OnDeviceEngines.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Engine = OnDeviceEngines::Engine;

Q_DECLARE_METATYPE(OnDeviceEngines::Engine)

// Loading the on-device models and starting files on them, against scripted recognizers.
class tst_OnDeviceEngines : public QObject {
    Q_OBJECT
private:
    // The last argument is the clock the engines read. It returns m_now, so a test passes a wait
    // by adding to m_now instead of sleeping. The handlers capture this and write to the fixture's
    // lists.
    std::shared_ptr<OnDeviceEngines> make(const QString& model = QStringLiteral("whisper-tiny")) {
        return OnDeviceEngines::create(
            *m_recognizers, model, std::nullopt, 5min,
            {.stateChanged = [this](RecognizerModelState state) { m_states.append(state); },
             .loadFailed =
                 [this](const TranscriptionError& error) {
                     m_failures.append(error.description());
                     // A copy taken at the moment of failure, so a test can tell that the unloaded
                     // state was reported before the failure and not merely some time later.
                     m_statesAtFailure = m_states;
                 }},
            [this] { return m_now; });
    }

    // Chooses the engine's own accessor, so that one test body can serve both data rows.
    bool loading(OnDeviceEngines& engines, Engine engine) {
        return engine == Engine::whisper ? engines.isLoadingWhisper() : engines.isLoadingParakeet();
    }
    bool loaded(OnDeviceEngines& engines, Engine engine) {
        return engine == Engine::whisper ? engines.whisperLoaded() : engines.parakeetLoaded();
    }

    // The engines are created from a reference to this object, and init() replaces it. Engines
    // therefore have to be gone before the next row, which holding them in a test's local variable
    // ensures.
    std::unique_ptr<FakeSpeechRecognizers> m_recognizers;
    QTemporaryDir m_folder;
    QList<RecognizerModelState> m_states;
    QList<RecognizerModelState> m_statesAtFailure;
    QStringList m_failures;
    // Moves when a test adds to it and is not reset between rows; tests step forward from whatever
    // value it has.
    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1)};

private slots:
    // QtTest runs this before each test function and again before each data row, so scripts and
    // collected lists from one row do not leak into another.
    void init() {
        m_recognizers = std::make_unique<FakeSpeechRecognizers>();
        m_recognizers->modelFolder = m_folder.filePath("models");
        // The Whisper models the tests load are downloaded.
        for (const char* model : {"whisper-tiny", "whisper-base"})
            QVERIFY(FakeSpeechRecognizers::makeModel(QDir(m_recognizers->modelFolder).filePath(model)));
        m_states.clear();
        m_statesAtFailure.clear();
        m_failures.clear();
    }

    // Shared rows for the tests that run once per engine. QtTest pairs data with tests by name, so
    // those tests have their own _data slot that forwards here.
    void engine_data() {
        QTest::addColumn<Engine>("engine");
        QTest::newRow("whisper") << Engine::whisper;
        QTest::newRow("parakeet") << Engine::parakeet;
    }

    void loadMakesTheEngineReady_data() { engine_data(); }
    void loadMakesTheEngineReady() {
        QFETCH(Engine, engine);
        // Different texts, so the answer at the end shows which engine did the work.
        m_recognizers->whisper->answers.setFallback(FakeAnswer::success("from whisper"));
        m_recognizers->parakeet->answers.setFallback(FakeAnswer::success("from parakeet"));
        auto engines = make();
        const QString file = ChunkFiles::writeTone(m_folder.filePath("system_audio_0.wav"), 1.0, 16000);
        // Before a load the file is refused by returning false, and the empty callback is never
        // needed.
        QVERIFY(!engines->transcribeFile(engine, QUrl::fromLocalFile(file), "system", {}));

        engines->load(engine);
        QVERIFY(loading(*engines, engine));
        // A second load while the first runs asks for nothing more.
        engines->load(engine);
        QTRY_VERIFY(engines->ready(engine));
        QVERIFY(!loading(*engines, engine));
        QCOMPARE(m_states,
                 QList<RecognizerModelState>({RecognizerModelState::loading, RecognizerModelState::loaded}));
        const auto other = engine == Engine::whisper ? Engine::parakeet : Engine::whisper;
        QVERIFY(!engines->ready(other));
        QVERIFY(!loaded(*engines, other));
        // A load of an engine that is ready also asks for nothing. The sum below stays at 1 over
        // three load() calls, which also shows that the other engine was not created.
        engines->load(engine);
        QCOMPARE(m_recognizers->whisperCreations.calls().size() +
                     m_recognizers->parakeetCreations.calls().size(),
                 1);

        std::optional<EngineResult> answer;
        QVERIFY(engines->transcribeFile(engine, QUrl::fromLocalFile(file), "system",
                                        [&answer](const EngineResult& result) { answer = result; }));
        QTRY_VERIFY(answer.has_value());
        // EngineResult is a variant, and std::get throws if it holds something other than text, so
        // an error here fails the test.
        QCOMPARE(std::get<QString>(*answer), engine == Engine::whisper ? QStringLiteral("from whisper")
                                                                       : QStringLiteral("from parakeet"));
        QVERIFY(m_failures.isEmpty());
    }

    // Each step's failure as the engine says it, and what the user reads: plain
    // words and what to do, never a path or a parser's words, which the log keeps.
    void failedLoadIsResetThenReported_data() {
        QTest::addColumn<Engine>("engine");
        // Names the scripted step that fails: download, load or create. engineSaid is the text
        // that step fails with and must appear in the log, while failure is what the handler is
        // told.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("engineSaid");
        QTest::addColumn<QString>("failure");
        const QString damaged =
            QStringLiteral("Load model from /models/tiny/tiny-encoder.int8.onnx failed:Protobuf parsing failed.");
        const QString parakeetNotLoaded = QStringLiteral(
            "API error: The Parakeet model is on this computer but could not be loaded. Try again; if it keeps "
            "failing, choose another engine.");
        QTest::newRow("whisper") << Engine::whisper << "create" << damaged
                                 << "API error: The Whisper model is on this computer but could not be loaded; its "
                                    "files may be damaged. Download it again, or choose another model.";
        QTest::newRow("parakeet, its files") << Engine::parakeet << "load"
                                             << "The Parakeet model file joiner.int8.onnx is missing in /m/parakeet."
                                             << parakeetNotLoaded;
        // The same engine text as in the Whisper row but other advice, and the same message as for
        // the missing file: two different Parakeet failures read alike to the user.
        QTest::newRow("parakeet, its engine") << Engine::parakeet << "create" << damaged << parakeetNotLoaded;
        // A download's failure is written for the user by the downloader.
        const QString refused = QStringLiteral("The model could not be downloaded: the connection to the download "
                                               "server failed. Check the internet connection, then try again.");
        // Here the text is passed on unchanged behind "API error: ", so the same words are
        // expected both in the log and in the failure.
        QTest::newRow("parakeet, its download")
            << Engine::parakeet << "download" << refused << QStringLiteral("API error: ") + refused;
    }
    void failedLoadIsResetThenReported() {
        QFETCH(Engine, engine);
        QFETCH(QString, step);
        QFETCH(QString, engineSaid);
        QFETCH(QString, failure);
        // The download and load steps belong to Parakeet, so the engine has to be looked at just
        // for create.
        FakeScript& failing = step == "download" ? m_recognizers->parakeetDownloads
                              : step == "load"   ? m_recognizers->parakeetLoads
                              : engine == Engine::whisper ? m_recognizers->whisperCreations
                                                          : m_recognizers->parakeetCreations;
        // Gives Parakeet a finished download, so that its load gets as far as the step meant to
        // fail.
        if (step != "download")
            m_recognizers->parakeetDownloads.setFallback(FakeAnswer::success(QStringLiteral("/m/parakeet")));
        failing.setFallback(FakeAnswer::failed(engineSaid));
        LoggedLines log;
        auto engines = make();
        engines->load(engine);
        QTRY_COMPARE(m_failures, QStringList({failure}));
        QVERIFY2(log.contains(engineSaid), log.lines().join('\n').constData());
        // The engine is reset first and the failure told second, so whoever handles the failure
        // finds the state already at unloaded.
        QCOMPARE(m_statesAtFailure, QList<RecognizerModelState>(
                                        {RecognizerModelState::loading, RecognizerModelState::unloaded}));
        QVERIFY(!loading(*engines, engine));
        QVERIFY(!engines->ready(engine));
        // A load the user asks for tries again at once.
        engines->loadNow(engine);
        QVERIFY(loading(*engines, engine));
        QTRY_COMPARE(m_failures.size(), 2);
    }

    // The user mends the model and asks for it while a load that began before
    // is still running: that load fails, and the model is loaded once more.
    void aLoadAskedForWhileOneRunsIsMadeAgain_data() { engine_data(); }
    void aLoadAskedForWhileOneRunsIsMadeAgain() {
        QFETCH(Engine, engine);
        // The first step of each engine's load.
        FakeScript& first =
            engine == Engine::whisper ? m_recognizers->whisperCreations : m_recognizers->parakeetDownloads;
        // The delay keeps the first load running long enough for loadNow() to arrive before its
        // failure does.
        first.setFallback(FakeAnswer::failed("files missing", 300ms));
        auto engines = make();
        engines->load(engine);
        // Meant for the second call; the first still has its failure to deliver. For Parakeet a
        // successful first step carries the model's folder, for Whisper nothing.
        first.setFallback(engine == Engine::whisper ? FakeAnswer::success()
                                                    : FakeAnswer::success(QStringLiteral("/fake/parakeet-v3")));
        engines->loadNow(engine);
        QTRY_VERIFY(engines->ready(engine));
        // The first load's failure is not reported, because the load asked for meanwhile follows
        // it and succeeds. The two calls counted below are the failed one and the repeat.
        QVERIFY(m_failures.isEmpty());
        QCOMPARE(first.calls().size(), 2);
    }

    // Offline, every chunk asks for the model: the loads wait longer after
    // each failure, up to a minute, and a success ends the waiting.
    void failedLoadsWaitLongerEachTime_data() { engine_data(); }
    void failedLoadsWaitLongerEachTime() {
        QFETCH(Engine, engine);
        // Both engines are scripted, so the same body serves either row. Parakeet fails at
        // creation here, not at its download.
        m_recognizers->whisperCreations.setFallback(FakeAnswer::failed("no network"));
        m_recognizers->parakeetCreations.setFallback(FakeAnswer::failed("no network"));
        auto engines = make();
        engines->load(engine);
        QTRY_COMPARE(m_failures.size(), 1);
        int failed = 1;
        // The wait doubles from 2 s up to 32 s and then stops at 60 s instead of reaching 64 s;
        // the second 60 s shows that it stays there.
        for (const auto wait : {2s, 4s, 8s, 16s, 32s, 60s, 60s}) {
            // Stops one millisecond short, where load() must start nothing, then steps onto the
            // exact end of the wait, where it must start. After the first failure that is 1.999 s
            // and then 2 s. The clock stands still while a load fails, so the next wait counts
            // from this same moment.
            m_now += wait - 1ms;
            engines->load(engine);
            QVERIFY(!loading(*engines, engine));
            m_now += 1ms;
            engines->load(engine);
            QVERIFY(loading(*engines, engine));
            ++failed;
            QTRY_COMPARE(m_failures.size(), failed);
            QVERIFY(!loading(*engines, engine));
        }
        // One failure before the loop and seven within it; the loads that were held back reported
        // none.
        QCOMPARE(m_failures.size(), 8);

        m_recognizers->whisperCreations.setFallback(FakeAnswer::success());
        m_recognizers->parakeetCreations.setFallback(FakeAnswer::success());
        // After the eighth failure the wait is still 60 s, so this step just reaches its end and
        // the load may start.
        m_now += 60s;
        engines->load(engine);
        QTRY_VERIFY(engines->ready(engine));
        QCOMPARE(m_failures.size(), 8);
    }

    // Another model is the user's new choice: it loads without waiting, and
    // its own failure waits from the start again.
    void anotherWhisperModelLoadsWithoutWaiting() {
        m_recognizers->whisperCreations.setFallback(FakeAnswer::failed("no network"));
        auto engines = make();
        for (int failed = 1; failed <= 3; ++failed) {
            engines->load(Engine::whisper);
            QTRY_COMPARE(m_failures.size(), failed);
            // Steps over the growing wait: 2 s after the first failure and 4 s after the second
            // let the next load start.
            m_now += 2s * (1 << (failed - 1));
        }
        QVERIFY(engines->selectWhisperModel(QStringLiteral("whisper-base")));
        engines->load(Engine::whisper);
        QTRY_COMPARE(m_failures.size(), 4);
        // Two seconds are enough because the new model's failure counts as its first. Had the
        // earlier three been carried over, the wait would now be 16 s.
        m_now += 2s;
        engines->load(Engine::whisper);
        QVERIFY(engines->isLoadingWhisper());
        QTRY_COMPARE(m_failures.size(), 5);
    }

    void laterModelChoiceWins_data() {
        QTest::addColumn<bool>("staleLoadSucceeds");
        QTest::newRow("stale load succeeds") << true;
        QTest::newRow("stale load fails") << false;
    }
    void laterModelChoiceWins() {
        QFETCH(bool, staleLoadSucceeds);
        LoggedLines logged;
        auto stale = std::make_shared<FakeWhisperRecognizer>();
        auto chosen = std::make_shared<FakeWhisperRecognizer>();
        chosen->answers.setFallback(FakeAnswer::success("from the chosen model"));
        // Handed out in the order of creation: whisper-tiny, asked for first, gets stale, and
        // whisper-base gets chosen.
        m_recognizers->nextWhisperRecognizers({stale, chosen});
        // Leaves the creation of whisper-tiny unanswered until answerWaiting() below, so its
        // answer can be made to come after the other model has loaded.
        m_recognizers->whisperCreations.scriptFile("whisper-tiny", FakeAnswer::never());
        auto engines = make("whisper-tiny");
        engines->load(Engine::whisper);
        // Choosing the model already set returns false and leaves its running load alone; a real
        // change returns true.
        QVERIFY(!engines->selectWhisperModel("whisper-tiny"));
        QVERIFY(engines->isLoadingWhisper());

        QVERIFY(engines->selectWhisperModel("whisper-base"));
        QCOMPARE(engines->whisperModel(), QStringLiteral("whisper-base"));
        // The change ends the loading state at once, although the old creation has not answered
        // yet. That is what lets the load() below start for the new model.
        QVERIFY(!engines->isLoadingWhisper());
        engines->load(Engine::whisper);
        QTRY_VERIFY(engines->whisperLoaded());
        // The stale answer comes last and changes nothing.
        m_recognizers->whisperCreations.answerWaiting(
            staleLoadSucceeds ? FakeAnswer::success() : FakeAnswer::failed("checksum mismatch"));
        // Dropping the stale answer changes nothing visible, so its log line is the sign that it
        // has been handled. Without this wait the checks below could run before the answer
        // arrived.
        QTRY_VERIFY(logged.contains("Dropped the load of Whisper model whisper-tiny"));
        QVERIFY(engines->whisperLoaded());
        QVERIFY(!engines->isLoadingWhisper());
        QVERIFY(m_failures.isEmpty());
        // A stale failure must not add an unloaded state after the chosen model's loaded.
        QCOMPARE(m_states.last(), RecognizerModelState::loaded);

        std::optional<EngineResult> answer;
        QVERIFY(engines->transcribeFile(Engine::whisper, QUrl::fromLocalFile("/tmp/none.wav"), "system",
                                        [&answer](const EngineResult& result) { answer = result; }));
        QTRY_VERIFY(answer.has_value());
        // The call counts show which recognizer was kept: even a successful stale creation must
        // not replace the chosen one.
        QCOMPARE(chosen->answers.calls().size(), 1);
        QCOMPARE(stale->answers.calls().size(), 0);
    }

    void droppedEnginesReportNothing_data() { engine_data(); }
    void droppedEnginesReportNothing() {
        QFETCH(Engine, engine);
        auto& creations =
            engine == Engine::whisper ? m_recognizers->whisperCreations : m_recognizers->parakeetCreations;
        creations.setFallback(FakeAnswer::never());
        auto engines = make();
        engines->load(engine);
        // Waits until the creation is really pending, since Parakeet has its download to get
        // through first. Otherwise there might be nothing to answer below.
        QTRY_COMPARE(creations.waitingCount(), 1);
        // Forgets the states reported while the engines existed, so that anything found at the end
        // was reported after they were dropped.
        m_states.clear();
        engines.reset();
        creations.answerWaiting(FakeAnswer::success());
        // The created recognizer travels with its answer: once no copy of it is
        // left, the answer has been handled or dropped on the main thread.
        const auto copies = [&] {
            return engine == Engine::whisper ? m_recognizers->whisper.use_count()
                                             : m_recognizers->parakeet.use_count();
        };
        // The one copy left is the pointer in m_recognizers itself.
        QTRY_COMPARE(copies(), 1L);
        QVERIFY(m_states.isEmpty());
        QVERIFY(m_failures.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_OnDeviceEngines)
#include "tst_OnDeviceEngines.moc"
