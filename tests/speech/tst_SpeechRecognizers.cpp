/*
 * Runs speech recognition end to end: a test asks for a recognizer or a worker client, the request
 * goes to a separate worker process, and await() hands back the answer or an empty optional when
 * none came. The first tests take the normal path through both model families. Later ones kill,
 * replace or silence the worker and check which request fails, in what order answers arrive and
 * how many workers were started. Fixtures, tones and worker scripts are kept under one temporary
 * home that initTestCase() makes before any test needs it.
 */
#include "SpeechTestSupport.h"
#include "speech/EngineSpeechRecognizers.h"
#include "speech/SpeechWorkerClient.h"
#include "support/FakeModelHub.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>
#include <QThread>

#include <cmath>
#include <csignal>
#include <memory>

// Recognition through the real engine library in worker processes, with the
// scripted models that always answer "Hello world.".
class tst_SpeechRecognizers : public QObject {
    Q_OBJECT
private:
    // Made in initTestCase() and kept until the test object goes, because the paths below and the
    // scripts the tests write all lie under it.
    std::unique_ptr<TemporaryHome> m_home;
    QString m_models;
    QString m_audio;

    QString fixture(const QString& name) const { return QDir(m_models).filePath(name); }
    // The name carries all three parameters, so each kind of tone is written once and shared by
    // later tests: tone(2.0) is "tone-2-44100-1.wav". A new parameter has to go into the name as
    // well, or different tones would share a file.
    QString tone(double seconds, int rate = 44100, int channels = 1) {
        const QString path =
            QDir(m_audio).filePath(QStringLiteral("tone-%1-%2-%3.wav").arg(seconds).arg(rate).arg(channels));
        if (!QFile::exists(path)) {
            writeTone(path, seconds, rate, channels);
        }
        return path;
    }

    // Turns the asynchronous creation into a plain return value. No answer and a failed creation
    // both give null, with the reason in a warning, so callers have to check the pointer before
    // using it.
    static std::shared_ptr<WhisperRecognizer> whisper(SpeechRecognizers& recognizers,
                                                      WhisperRecognizerConfig config) {
        auto created = await<std::shared_ptr<WhisperRecognizer>>(
            [&](auto done) { recognizers.createWhisperRecognizer(config, done); });
        if (!created || !created->ok()) {
            qWarning() << "creation failed:"
                       << (created ? created->error().description : QStringLiteral("no answer"));
            return nullptr;
        }
        return created->value();
    }
    static std::shared_ptr<WhisperRecognizer> whisperFrom(SpeechRecognizers& recognizers,
                                                          const QString& folder) {
        WhisperRecognizerConfig config;
        config.modelFolder = folder;
        return whisper(recognizers, config);
    }
    // Keeps two kinds of failure apart: an empty optional means no answer came, a Result with an
    // error means the recognizer refused or failed. Segments of one window are joined by a space
    // and windows by "|", so a test can count the windows in the text.
    static std::optional<Result<QString>> transcribe(WhisperRecognizer& recognizer, const QString& path,
                                                     std::optional<QString> language = std::nullopt) {
        WhisperDecodingOptions options;
        options.language = std::move(language);
        auto answer = await<QList<WhisperTranscription>>(
            [&](auto done) { recognizer.transcribe(path, options, done); });
        if (!answer) {
            return std::nullopt;
        }
        if (!answer->ok()) {
            return Result<QString>(answer->error());
        }
        QStringList texts;
        for (const auto& result : answer->value()) {
            texts.append(result.segmentTexts.join(' '));
        }
        return Result<QString>(texts.join('|'));
    }

    // A worker program that notes its process id in `pids` and then runs
    // `program` (the real worker unless given).
    QString workerNotingPids(const QString& pids, const QString& program = {}) const {
        // Named after the pids file, so tests that use different pids files do not overwrite each
        // other's script.
        const QString path = m_home->filePath(QFileInfo(pids).fileName() + ".sh");
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly)) {
            return {};
        }
        const QString real =
            program.isEmpty() ? EngineSpeechRecognizers::defaultOptions().worker.program : program;
        // exec replaces the shell without changing the process id, so the id noted is the worker's
        // own and killing it kills the worker, not a shell around it. Since ">>" appends, the file
        // gains one line per start and its length counts the workers.
        script.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec %2\n").arg(pids, real).toUtf8());
        // Closing writes out what is buffered and has to come before the script is started: Linux
        // refuses to execute a file that is still open for writing.
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        return path;
    }
    // The load message for tests that drive SpeechWorkerClient directly and so have no recognizer
    // to compose it for them.
    QJsonObject parakeetLoad() const {
        const QDir dir(fixture("parakeet"));
        return {{"op", "load"},
                {"family", "transducer"},
                {"encoder", dir.filePath("encoder.int8.onnx")},
                {"decoder", dir.filePath("decoder.int8.onnx")},
                {"joiner", dir.filePath("joiner.int8.onnx")},
                {"tokens", dir.filePath("tokens.txt")}};
    }
    // One second of a tone, ready for the worker.
    static PreparedRequest toneRequest() {
        // As many samples as the worker's rate has per second, which makes exactly one second;
        // there is no file to read or convert.
        std::vector<float> samples(WorkerProtocol::sampleRate);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.25f * float(std::sin(2 * M_PI * 440 * double(i) / WorkerProtocol::sampleRate));
        }
        return {WorkerProtocol::Message{{{"op", "transcribe"}}, std::move(samples)}, 1.0};
    }
    // reserve() takes the callback first and its result goes straight into prepare() with the
    // audio, so the request is complete before await() starts waiting.
    static std::optional<Result<QJsonObject>> ask(SpeechWorkerClient& client) {
        return await<QJsonObject>([&](auto done) { client.prepare(client.reserve(done), toneRequest()); });
    }
    // Kills the process and waits until it has ended, without running the event
    // loop: the client on this thread cannot have noticed yet.
    static bool killAndWait(qint64 pid) {
        if (::kill(pid_t(pid), SIGKILL) != 0) {
            return false;
        }
        // kill() only sends the signal, so the end has to be watched for: up to 500 looks 2 ms
        // apart, about a second, before giving up.
        for (int i = 0; i < 500; ++i) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            // No stat file any more means that the process has ended and has been reaped.
            if (!stat.open(QIODevice::ReadOnly)) {
                return true;
            }
            const QByteArray fields = stat.readAll();
            // The state letter follows the command name, which stands in parentheses and may
            // itself contain ")" or spaces, hence the search for the last one: "123 (sh) Z 1"
            // gives "Z". A zombie has ended but waits for its parent to collect it, which is the
            // expected state here while the event loop stands still.
            if (fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z") {
                return true;
            }
            QThread::msleep(2);
        }
        return false;
    }
    // Ids come in the order the workers started, so last() is the newest. A file not written yet
    // gives an empty list, and the empty piece after the final newline is skipped.
    static QList<qint64> pidsIn(const QString& path) {
        QFile file(path);
        QList<qint64> pids;
        if (file.open(QIODevice::ReadOnly)) {
            for (const auto& line : file.readAll().split('\n')) {
                if (!line.trimmed().isEmpty()) {
                    pids.append(line.trimmed().toLongLong());
                }
            }
        }
        return pids;
    }

private slots:
    void initTestCase() {
        m_home = std::make_unique<TemporaryHome>();
        m_models = m_home->filePath("fixtures");
        m_audio = m_home->filePath("audio");
        QDir().mkpath(m_audio);
        // An empty string means success; otherwise the text says what went wrong and becomes the
        // failure message. When this check fails, Qt Test runs none of the tests, which could not
        // work without the models.
        const QString generated = makeSpeechFixtures(m_models);
        QVERIFY2(generated.isEmpty(), qPrintable(generated));
    }

    void whisperTranscribesThroughTheWorker_data() {
        QTest::addColumn<QString>("model");
        // Empty stands for no language given, which the test passes on as nullopt and not as an
        // empty string.
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English-only, 44.1 kHz") << "whisper-en"
                                                << "" << 2.0 << 44100 << 1 << "Hello world.";
        QTest::newRow("English-only, stereo 48 kHz") << "whisper-en"
                                                     << "" << 1.0 << 48000 << 2 << "Hello world.";
        QTest::newRow("multilingual, English") << "whisper-multi"
                                               << "en" << 2.0 << 16000 << 1 << "Hello world.";
        QTest::newRow("multilingual, detected") << "whisper-multi"
                                                << "" << 2.0 << 16000 << 1 << "Hello world.";
        // Past the engine's 30 s limit: three windows, each decoded.
        QTest::newRow("70 s in windows")
            << "whisper-en"
            << "" << 70.0 << 16000 << 1 << "Hello world.|Hello world.|Hello world.";
        // Too short for the engine (it crashes under 80 samples): no text, no worker call.
        QTest::newRow("under 0.1 s") << "whisper-en"
                                     << "" << 0.05 << 16000 << 1 << "";
    }
    void whisperTranscribesThroughTheWorker() {
        QFETCH(QString, model);
        QFETCH(QString, language);
        QFETCH(double, seconds);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QString, expected);
        // Declared before the recognizer it creates, so it is destroyed after it.
        EngineSpeechRecognizers recognizers;
        auto recognizer = whisperFrom(recognizers, fixture(model));
        QVERIFY(recognizer);
        QCOMPARE(recognizer->modelState(), RecognizerModelState::loaded);
        const auto text = transcribe(*recognizer, tone(seconds, rate, channels),
                                     language.isEmpty() ? std::nullopt : std::optional<QString>(language));
        QVERIFY(text);
        QVERIFY2(text->ok(), errorText(text).constData());
        // For the tone of 0.05 s this compares with an empty text after ok() has passed: too
        // little audio is a success without words, not an error.
        QCOMPARE(text->value(), expected);
    }

    void parakeetTranscribesThroughTheWorker() {
        EngineSpeechRecognizers recognizers;
        auto models = await<ParakeetModels>(
            [&](auto done) { recognizers.loadParakeetModels(fixture("parakeet"), done); });
        QVERIFY(models && models->ok());
        auto created = await<std::shared_ptr<ParakeetRecognizer>>(
            [&](auto done) { recognizers.createParakeetRecognizer(models->value(), done); });
        QVERIFY(created && created->ok());
        // The recognizer is let go at once: the request still gets its answer.
        auto text = await<QString>([&](auto done) {
            // The move empties the pointer inside `created`, so this local is the test's only
            // reference, and it goes as soon as the lambda returns. A plain copy would leave
            // `created` holding the recognizer and the test would prove nothing.
            auto recognizer = std::move(created->value());
            recognizer->transcribe(tone(2.0), ParakeetAudioSource::microphone, done);
        });
        QVERIFY(text && text->ok());
        QCOMPARE(text->value(), QStringLiteral("Hello world."));
    }

    void brokenModelEndsItsWorkerOnly() {
        EngineSpeechRecognizers recognizers;
        // The tokens file lacks the blank token: the engine ends the worker's process.
        auto broken = await<std::shared_ptr<ParakeetRecognizer>>(
            [&](auto done) { recognizers.createParakeetRecognizer({fixture("parakeet-broken")}, done); });
        // Even though the process is gone, an answer has to arrive; an empty optional here would
        // mean that the creation was left hanging.
        QVERIFY(broken);
        QVERIFY(!broken->ok());
        QVERIFY2(broken->error().description.contains("stopped unexpectedly (exit status 255)"),
                 errorText(broken).constData());
        // The exit status alone would not help anyone find the cause, so the description must also
        // name the token that is missing.
        QVERIFY2(broken->error().description.contains("<blk>"), errorText(broken).constData());

        // Uses the same `recognizers` object on purpose: the failure before must not affect models
        // created later.
        auto good = await<std::shared_ptr<ParakeetRecognizer>>(
            [&](auto done) { recognizers.createParakeetRecognizer({fixture("parakeet")}, done); });
        QVERIFY(good && good->ok());
        auto text = await<QString>(
            [&](auto done) { good->value()->transcribe(tone(1.0), ParakeetAudioSource::system, done); });
        QVERIFY(text && text->ok());
        QCOMPARE(text->value(), QStringLiteral("Hello world."));
    }

    void workerDeathFailsOnlyItsRequestAndKeepsOrder() {
        EngineSpeechRecognizers recognizers;
        auto recognizer = whisperFrom(recognizers, fixture("whisper-multi"));
        QVERIFY(recognizer);
        // "fr" is a Whisper language but not one of this model's: the engine ends
        // the worker. "xx" is no language at all and is refused before decoding.
        const QStringList languages{"en", "fr", "en", "xx", "de"};
        // Shared with the callbacks, so an answer that comes after a failed check has ended the
        // test still has somewhere to go. The mutex lets answers arrive on any thread.
        struct Answers {
            std::mutex mutex;
            QList<std::pair<int, Result<QList<WhisperTranscription>>>> got;
        };
        auto answers = std::make_shared<Answers>();
        for (int i = 0; i < languages.size(); ++i) {
            WhisperDecodingOptions options;
            options.language = languages[i];
            // Long and short files alternate: reading them takes different times.
            const QString file = i % 2 == 0 ? tone(40.0, 44100, 2) : tone(1.0, 16000);
            // The request's number travels with its answer, because the position in `got` only
            // tells when the answer arrived.
            recognizer->transcribe(file, options, [answers, i](Result<QList<WhisperTranscription>> r) {
                std::lock_guard lock(answers->mutex);
                answers->got.append({i, std::move(r)});
            });
        }
        // Keeps the event loop running while it waits, for a minute at most. The lock is taken for
        // each look only; held throughout, it would keep the callbacks from ever adding an answer.
        QVERIFY(QTest::qWaitFor(
            [&] {
                std::lock_guard lock(answers->mutex);
                return answers->got.size() == languages.size();
            },
            60000));
        std::lock_guard lock(answers->mutex);
        for (int i = 0; i < languages.size(); ++i) {
            // Arrival order has to equal request order, although the 1 s files at odd places are
            // read sooner than the 40 s ones before them.
            QCOMPARE(answers->got[i].first, i);
        }
        QVERIFY(answers->got[0].second.ok());
        // The worker ends on this request. The success of the next one, already queued by then,
        // shows that a new worker took over and that the failure was not passed on.
        QVERIFY(!answers->got[1].second.ok());
        QVERIFY(answers->got[1].second.error().description.contains("exit status 255"));
        QVERIFY(answers->got[2].second.ok());
        QCOMPARE(answers->got[2].second.value().size(), 2); // two windows of 20 s
        QCOMPARE(answers->got[2].second.value().value(0).segmentTexts, QStringList{"Hello world."});
        // A refusal has to quote the language, and "de" after it still succeeds.
        QVERIFY(!answers->got[3].second.ok());
        QVERIFY(answers->got[3].second.error().description.contains("\"xx\""));
        QVERIFY(answers->got[4].second.ok());
    }

    void requestAfterAnIdleWorkerDiedGoesToAFreshWorker() {
        // The client lives on this thread, so it learns of each death only
        // after the next request is already on its way to the dead worker.
        const QString pids = m_home->filePath("idle-deaths");
        SpeechWorkerOptions options;
        options.program = workerNotingPids(pids);
        SpeechWorkerClient client(options, parakeetLoad());
        // Waits for the load so that the first worker is up and its id is in the file before the
        // loop reads it.
        auto loaded = await<QJsonObject>([&](auto done) { client.whenLoaded(done); });
        QVERIFY2(loaded && loaded->ok(), errorText(loaded).constData());
        for (int death = 1; death <= 3; ++death) {
            const auto started = pidsIn(pids);
            // One worker from the load plus one for each earlier kill: the rounds find 1, 2 and 3
            // ids. More would mean that a death started workers nobody needed.
            QCOMPARE(started.size(), death);
            QVERIFY(killAndWait(started.last()));
            // The request is made while the client still takes the dead process for a running one,
            // so a good answer means that it was given again to a new worker and not failed with
            // the old one.
            const auto answer = ask(client);
            QVERIFY2(answer && answer->ok(), errorText(answer).constData());
            QCOMPARE(answer->value().value("texts").toArray().first().toString(),
                     QStringLiteral("Hello world."));
        }
    }

    void requestNoWorkerBeginsFailsAfterTheSecondWorker() {
        // Each worker answers its load and ends before reading anything else.
        const QString pids = m_home->filePath("load-only");
        const QString loadOnly = m_home->filePath("load-only-worker.py");
        QFile script(loadOnly);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Speaks just enough of the frame format: two little-endian 32-bit numbers, the length of
        // all that follows the first and the length of the JSON header. The second is among the
        // bytes counted and has been read already, hence `total - 4`. A reply without samples is 4
        // plus its body, so {"ok": true} with 12 bytes announces 16. Both replies are written
        // before the flush, then the script simply ends.
        script.write("#!/usr/bin/python3\n"
                     "import json, struct, sys\n"
                     "total, header = struct.unpack('<II', sys.stdin.buffer.read(8))\n"
                     "sys.stdin.buffer.read(total - 4)\n"
                     "for reply in ({'started': True}, {'ok': True}):\n"
                     "    body = json.dumps(reply).encode()\n"
                     "    sys.stdout.buffer.write(struct.pack('<II', 4 + len(body), len(body)) + body)\n"
                     "sys.stdout.buffer.flush()\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        SpeechWorkerOptions options;
        options.program = workerNotingPids(pids, loadOnly);
        SpeechWorkerClient client(options, parakeetLoad());
        // Asks without waiting for the load, so the request is in the client's hands before it can
        // learn how short-lived its workers are.
        const auto answer = ask(client);
        QVERIFY(answer);
        QVERIFY(!answer->ok());
        // The script runs to its end, so the status is 0; a clean exit with a request outstanding
        // still counts as an unexpected stop.
        QVERIFY2(answer->error().description.contains("stopped unexpectedly (exit status 0)"),
                 errorText(answer).constData());
        // The request is given one further worker and then fails. Without that limit, a worker
        // that ends every time would be started over and over.
        QCOMPARE(pidsIn(pids).size(), 2);
    }

    void workerThatNeverAnswersTimesOut() {
        const QString program = m_home->filePath("silent-worker.sh");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // exec makes the sleep itself the worker process, so stopping the worker leaves no sleep
        // behind as the child of a dead shell.
        script.write("#!/bin/sh\nexec sleep 600\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        auto options = EngineSpeechRecognizers::defaultOptions();
        options.worker.program = program;
        // Short, to keep the test quick. The message counts in seconds, so these 500 ms are
        // reported as "1 seconds".
        options.worker.loadTimeoutMs = 500;
        EngineSpeechRecognizers recognizers(options);
        WhisperRecognizerConfig config;
        config.modelFolder = fixture("whisper-en");
        auto created = await<std::shared_ptr<WhisperRecognizer>>(
            [&](auto done) { recognizers.createWhisperRecognizer(config, done); });
        QVERIFY(created && !created->ok());
        QVERIFY2(created->error().description.contains("did not answer within 1 seconds"),
                 errorText(created).constData());
    }

    void whisperModelIdLoadsFromTheModelFolderOrDownloads() {
        FakeModelHub hub;
        // Pairs the fixture's file name with the name the hub has to offer it under; the contents
        // are the small scripted model's, so a real download path is tested with little data.
        for (const auto& [from, to] : {std::pair{"fixture-encoder.onnx", "tiny-encoder.int8.onnx"},
                                       std::pair{"fixture-decoder.onnx", "tiny-decoder.int8.onnx"},
                                       std::pair{"fixture-tokens.txt", "tiny-tokens.txt"}}) {
            QFile file(QDir(fixture("whisper-multi")).filePath(from));
            QVERIFY(file.open(QIODevice::ReadOnly));
            hub.serve(QStringLiteral("/csukuangfj/sherpa-onnx-whisper-tiny/resolve/main/") + to,
                      file.readAll());
        }
        auto options = EngineSpeechRecognizers::defaultOptions();
        options.download.hub = hub.url();
        EngineSpeechRecognizers recognizers(options);
        const QString folder = QDir(recognizers.whisperModelFolder()).filePath("whisper-tiny");
        // Checked before anything is created, so a wrong folder fails here and not by writing a
        // model into the user's real home.
        QVERIFY(folder.startsWith(m_home->path()));
        QVERIFY(folder.endsWith("Documents/huggingface/models/csukuangfj/sherpa-onnx-whisper/whisper-tiny"));

        WhisperRecognizerConfig config;
        // Only the model's id is set and no folder, unlike in whisperFrom(); the recognizer has to
        // find or fetch the files itself.
        config.model = "whisper-tiny";
        auto recognizer = whisper(recognizers, config);
        QVERIFY(recognizer);
        QVERIFY(QFile::exists(QDir(folder).filePath("AudioEncoder.mlmodelc")));
        // Taken after the first load as the mark to compare with: the second recognizer below may
        // not add to it.
        const int fetched = hub.requests().size();
        QVERIFY(fetched > 0);
        auto text = transcribe(*recognizer, tone(1.0), QStringLiteral("en"));
        QVERIFY(text && text->ok());
        QCOMPARE(text->value(), QStringLiteral("Hello world."));

        // Present now: a second recognizer loads from the folder without the hub.
        QVERIFY(whisper(recognizers, config));
        QCOMPARE(hub.requests().size(), fetched);
    }
};

// Gives the tests a QCoreApplication, whose event loop the waiting helpers need, without requiring
// a display.
QTEST_GUILESS_MAIN(tst_SpeechRecognizers)
#include "tst_SpeechRecognizers.moc"
