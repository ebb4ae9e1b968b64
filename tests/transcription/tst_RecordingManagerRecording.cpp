/*
 * Runs a RecordingManager through whole recordings and checks the chunks handed over and the texts
 * that come back. The first test records real playback from both devices and transcribes it
 * through a fake OpenAI server. The others put prepared chunk files in by hand, through the
 * recording service's completion callback or straight into the transcription service, to reach
 * failures and meeting changes at a chosen moment. Chunks are either final or eager snapshots of a
 * chunk still being recorded, and much of the checking is about their order and about snapshots
 * leaving nothing behind.
 */
#include "ChunkFiles.h"
#include "RecordingManagerTestbed.h"

#include "ai/KeychainManager.h"
#include "audio/AudioChunk.h"
#include "audio/RecordingService.h"
#include "platform/Paths.h"
#include "support/AudioHarness.h"
#include "support/FakeOpenAIServer.h"
#include "support/TestServices.h"

#include <QJsonDocument>
#include <QtEndian>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

namespace {

const QString transcriptionPath = QStringLiteral("/v1/audio/transcriptions");

// Answers upload n (from 0) with "closing remark number<n> closing remark", so
// every text repeats the last two words of any earlier one.
void answerNumbered(FakeOpenAIServer& server) {
    // For n = 3 the text is "closing remark number3 closing remark". The number tells uploads
    // apart, while the repeated words at both ends give the overlap removal something to cut.
    const auto reply = [](qsizetype n) {
        const QString text = QStringLiteral("closing remark number%1 closing remark").arg(n);
        return FakeOpenAIServer::json(QJsonDocument(QJsonObject{{QStringLiteral("text"), text}}).toJson());
    };
    server.script(transcriptionPath, reply(0));
    // Each request replaces the scripted reply with one numbered by the requests so far. The
    // server is also the connection's context, so the lambda cannot be called once the server is
    // gone.
    QObject::connect(&server, &FakeOpenAIServer::requestReceived, &server,
                     [&server, reply] { server.script(transcriptionPath, reply(server.requests().size())); });
}

// Seconds of sound in a chunk's microphone file, which is written as the sound
// arrives: its data so far over the byte rate its header names.
double recordedSeconds(const RecordingService& recording, qint64 chunk) {
    QFile file(QDir(recording.recordingFolderURL().toLocalFile())
                   .filePath(QStringLiteral("mic_audio_%1.wav").arg(chunk)));
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray header = file.read(44);
    if (header.size() < 44)
        return 0.0;
    // In a WAV header with this layout the byte rate is a little-endian 32-bit number at offset
    // 28.
    const auto byteRate = qFromLittleEndian<quint32>(header.constData() + 28);
    return byteRate ? double(file.size() - header.size()) / byteRate : 0.0;
}

// Turns "number12 closing remark" into 12. A text without a number gives 0, so callers check the
// text's form first.
int uploadNumber(const QString& text) {
    return QRegularExpression(QStringLiteral("number(\\d+)")).match(text).captured(1).toInt();
}

// What the recording service handed over, in the order the consumer received it.
class HandOverLog {
public:
    // The lock allows chunks to be added on one thread while the test reads the log on another.
    void add(const AudioChunk& chunk) {
        std::lock_guard lock(m_mutex);
        m_chunks.append(chunk);
    }
    // Returns a copy, so a caller can loop over it without holding the lock while more chunks
    // arrive.
    QList<AudioChunk> all() const {
        std::lock_guard lock(m_mutex);
        return m_chunks;
    }
    // Takes no lock of its own: all() already does, and a std::mutex must not be locked twice by
    // the same thread.
    int finals() const {
        int count = 0;
        for (const auto& chunk : all())
            count += !chunk.isEager;
        return count;
    }

private:
    mutable std::mutex m_mutex;
    QList<AudioChunk> m_chunks;
};

// Starts a new recording and waits for its outcome.
Result<void> startNewRecording(RecordingManager& manager) {
    // Empty means no outcome yet, which is different from an outcome that is an error.
    std::optional<Result<void>> started;
    manager.startRecording(false, [&started](Result<void> outcome) { started = outcome; });
    // Waiting runs the event loop, so an outcome delivered through it can arrive. After the
    // default five seconds the wait gives up and the caller gets an error like that of a failed
    // start.
    if (!QTest::qWaitFor([&started] { return started.has_value(); }))
        return Error{QStringLiteral("tst_RecordingManagerRecording"), 0, QStringLiteral("The start never ended")};
    return *started;
}

// Drops the snapshots' texts and keeps the order of the rest, so a test can count and compare
// final texts whatever snapshots were transcribed in between.
QList<TranscriptionResult> finalResults(const QList<TranscriptionResult>& results) {
    QList<TranscriptionResult> finals;
    for (const auto& result : results)
        if (!result.isEager)
            finals.append(result);
    return finals;
}

} // namespace

class tst_RecordingManagerRecording : public QObject {
    Q_OBJECT
private slots:
    // Speech on both devices through three chunks with a pause between the second
    // and the third; the cloud endpoint answers with texts that overlap.
    void recordsTranscribesPausesAndStops() {
        REQUIRE_TEST_SERVICE(qEnvironmentVariableIsSet("BQ_IN_TEST_SESSION"),
                             "needs the private keyring of scripts/with-test-services");
        RecordingManagerTestbed bed;
        AudioHarness audio;
        QVERIFY(audio.isReady());
        QVERIFY(KeychainManager::save(QStringLiteral("sk-test-0123456789abcdefghij"),
                                      QStringLiteral("OpenAIAPIKey")));
        FakeOpenAIServer server;
        answerNumbered(server);
        bed.sharedKeys = true;
        bed.openAIBaseURL = server.url();
        bed.defaults().set(QStringLiteral("transcriptionMethod"), QStringLiteral("OpenAI API"));
        bed.defaults().set(QStringLiteral("chunkDurationSeconds"), 3);
        bed.microphoneDevice.present = true;
        auto manager = bed.makeManager();
        const QString speech = audio.speech(QStringLiteral(
            "We agreed to move the launch to Friday. Marketing prepares the announcement, engineering "
            "freezes the release branch on Wednesday, and support gets the notes on Thursday morning."));
        QVERIFY(!speech.isEmpty());

        const auto started = startNewRecording(*manager);
        QVERIFY2(started.ok(), qPrintable(started.ok() ? QString() : started.error().description));
        QVERIFY(manager->isRecording());
        RecordingService& recording = *manager->recordingService();
        // The stored 3 seconds come out as a chunk duration of 5 seconds, which the waits below
        // have to allow for.
        QCOMPARE(recording.chunkDuration, 5.0);
        HandOverLog log;
        // The log is put in front of the manager's own callback. The capture copies that callback
        // before the assignment replaces it, and it must still be called, or no chunk would reach
        // transcription.
        recording.chunkCompletedCallback =
            [&log, forward = recording.chunkCompletedCallback](const AudioChunk& chunk) {
                log.add(chunk);
                forward(chunk);
            };
        std::unique_ptr<QProcess> system(audio.play(speech, QStringLiteral("bq_speakers")));
        std::unique_ptr<QProcess> mic(audio.play(speech, QStringLiteral("bq_mic_feed")));

        QTRY_COMPARE_WITH_TIMEOUT(log.finals(), 1, 15000);
        // Chunk 1 needs some sound before the pause cuts it short. The file itself is measured, as
        // a fixed wait would not show how much had really been recorded.
        QTRY_VERIFY_WITH_TIMEOUT(recordedSeconds(recording, 1) >= 1.5, 10000);
        manager->pauseRecording();
        // Asking for the chunk's end right after the pause must not hand it over twice. The count
        // has to be 2 here, and the loop over the log expects each final file name once, in order.
        recording.finalizeChunk(true);
        QVERIFY(manager->isPaused());
        QTRY_COMPARE_WITH_TIMEOUT(log.finals(), 2, 5000);
        // A second paused: no chunk opens meanwhile.
        QTest::qWait(1000);
        manager->resumeRecording();
        QVERIFY(!manager->isPaused());
        // The chunk closed by the pause was number 1, so the resumed recording has to open number
        // 2.
        QTRY_COMPARE_WITH_TIMEOUT(recording.currentChunkIndex(), qint64(2), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(recordedSeconds(recording, 2) >= 1.5, 10000);
        std::optional<QUrl> finished;
        bool stopped = false;
        manager->recordingFinished = [&finished](std::optional<QUrl> folder) { finished = folder; };
        manager->stopRecording([&stopped] { stopped = true; });
        // No wait here: the callback must have been called by the time stopRecording returns. The
        // last chunk's hand-over may come later and is polled for below.
        QVERIFY(stopped);
        QVERIFY(!manager->isRecording());
        QCOMPARE(finished, std::optional<QUrl>(recording.recordingFolderURL()));
        QTRY_COMPARE_WITH_TIMEOUT(log.finals(), 3, 5000);
        QCOMPARE(manager->currentChunkIndex(), qint64(3));

        // Hand-over in production order: every snapshot comes after the final
        // chunks before it and names the chunk still being recorded (after a
        // pause, until the next chunk opens, the one that was closed).
        int finalsSoFar = 0;
        bool lastWasPartial = false;
        for (const auto& chunk : log.all()) {
            const QString name = chunk.systemAudioURL.fileName();
            if (!chunk.isEager) {
                QVERIFY2(name == QStringLiteral("system_audio_%1.wav").arg(finalsSoFar), qPrintable(name));
                ++finalsSoFar;
                lastWasPartial = chunk.isPartial;
                continue;
            }
            // The closing underscore keeps chunk 1 from matching the snapshots of chunk 10.
            const bool current = name.startsWith(QStringLiteral("eager_system_%1_").arg(finalsSoFar));
            const bool closed =
                lastWasPartial && name.startsWith(QStringLiteral("eager_system_%1_").arg(finalsSoFar - 1));
            QVERIFY2(current || closed, qPrintable(name));
        }

        QTRY_COMPARE_WITH_TIMEOUT(finalResults(manager->transcriptions()).size(), 3, 30000);
        const auto finals = finalResults(manager->transcriptions());
        // The cloud method gives one combined text for each chunk, with no separate texts for the
        // microphone and the system sound.
        QCOMPARE(resultIds(finals),
                 (QStringList{QStringLiteral("0-combined-final"), QStringLiteral("1-combined-final"),
                              QStringLiteral("2-combined-final")}));
        // The first text is whole; the later ones lose the words they repeat.
        QVERIFY2(QRegularExpression(QStringLiteral("^closing remark number\\d+ closing remark$"))
                     .match(finals[0].text)
                     .hasMatch(),
                 qPrintable(finals[0].text));
        // "closing remark number4 closing remark" loses its first two words, since the text before
        // it ended with them. The numbers need only rise, because snapshots may use up uploads
        // between two final chunks.
        for (int i = 1; i < 3; ++i) {
            QVERIFY2(QRegularExpression(QStringLiteral("^number\\d+ closing remark$"))
                         .match(finals[i].text)
                         .hasMatch(),
                     qPrintable(finals[i].text));
            QVERIFY(uploadNumber(finals[i].text) > uploadNumber(finals[i - 1].text));
        }
        // No snapshot text stays beside the final text of its chunk.
        for (const auto& result : manager->transcriptions())
            QVERIFY2(!result.isEager || result.chunkIndex > 2, qPrintable(result.id()));
        // Chunk 0 ran its full length. Chunk 1 was cut by the pause and chunk 2 by the stop, so
        // both are partial.
        QCOMPARE(finals[0].isPartial, false);
        QCOMPARE(finals[1].isPartial, true);
        QCOMPARE(finals[2].isPartial, true);
        QVERIFY(finals[0].timestamp < finals[1].timestamp && finals[1].timestamp < finals[2].timestamp);
        // Every upload has to carry the key that was saved in the keyring at the start.
        for (const auto& request : server.requests())
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-test-0123456789abcdefghij"));

        // Snapshot files are temporary and must all be gone once their transcription is over,
        // which can be some time after the final texts are there.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(Paths::temporaryDirectory())
                                     .entryList({QStringLiteral("eager_system_*.wav")}, QDir::Files)
                                     .isEmpty(),
                                 10000);
        // Playback may outlast the recording. Each player is ended and waited for, so that no
        // QProcess is destroyed while it still runs.
        system->kill();
        mic->kill();
        system->waitForFinished();
        mic->waitForFinished();
        QVERIFY(KeychainManager::remove(QStringLiteral("OpenAIAPIKey")));
    }

    // The row's error text is compared in full. The "1 s" in the second one comes from the
    // recognizer timeout that the test sets to one second.
    void recognizerTroubleCostsOnlyItsChunk_data() {
        QTest::addColumn<bool>("recognizerFails"); // else it never answers
        QTest::addColumn<QString>("error");
        QTest::newRow("fails") << true << "API error: decoder crashed";
        QTest::newRow("never answers") << false << "API error: The speech recognizer did not answer within 1 s";
    }

    // One chunk's recognizer call fails or never answers: the error reaches the
    // manager, the recording goes on and the next chunk is transcribed.
    void recognizerTroubleCostsOnlyItsChunk() {
        QFETCH(bool, recognizerFails);
        QFETCH(QString, error);
        RecordingManagerTestbed bed;
        AudioHarness audio;
        QVERIFY(audio.isReady());
        bed.defaults().set(QStringLiteral("transcriptionMethod"),
                           TranscriptionMethods::rawValue(TranscriptionMethod::whisperKit));
        // A downloaded Whisper model.
        bed.defaults().set(QStringLiteral("whisperKitModelSize"), QStringLiteral("whisper-tiny"));
        QVERIFY(FakeSpeechRecognizers::makeModel(QDir(bed.recognizers.modelFolder).filePath("whisper-tiny")));
        // The recording ends no chunk of its own while the test hands its chunks over.
        bed.defaults().set(QStringLiteral("chunkDurationSeconds"), 600);
        bed.recognizerTimeout = std::chrono::seconds(1);
        bed.recognizers.whisperCreations.setFallback(FakeAnswer::success());
        auto& answers = bed.recognizers.whisper->answers;
        // The recording's own snapshots are heard as silence.
        answers.setFallback(FakeAnswer::success());
        // Answers are chosen by file name. Only chunk 0's system sound gets the trouble, while its
        // microphone file and both files of chunk 1 are answered normally.
        answers.scriptFile(QStringLiteral("system_audio_0.wav"),
                           recognizerFails ? FakeAnswer::failed(QStringLiteral("decoder crashed"))
                                           : FakeAnswer::never());
        answers.scriptFile(QStringLiteral("mic_audio_0.wav"), FakeAnswer::success(QStringLiteral("zero from me")));
        answers.scriptFile(QStringLiteral("system_audio_1.wav"),
                           FakeAnswer::success(QStringLiteral("one from the room")));
        answers.scriptFile(QStringLiteral("mic_audio_1.wav"), FakeAnswer::success(QStringLiteral("one from me")));
        auto manager = bed.makeManager();
        // The model has to be loaded before the recording starts. The service is held weakly by
        // the testbed, and lock() keeps it alive just for this check.
        QTRY_VERIFY(bed.services.last().lock()->modelLoaded());
        const auto started = startNewRecording(*manager);
        QVERIFY2(started.ok(), qPrintable(started.ok() ? QString() : started.error().description));

        const QString folder = bed.home.filePath(QStringLiteral("chunks"));
        QVERIFY(QDir().mkpath(folder));
        // Calling the service's own callback makes the manager treat the prepared files as chunks
        // from the running recording.
        const auto handOver = manager->recordingService()->chunkCompletedCallback;
        const QDateTime start = QDateTime::currentDateTime();
        handOver(ChunkFiles::finished(folder, 0, start));
        handOver(ChunkFiles::finished(folder, 1, start.addSecs(10)));

        QTRY_VERIFY_WITH_TIMEOUT(manager->error().has_value(), 5000);
        QCOMPARE(manager->error()->description, error);
        // Four files less the one in trouble leave three texts. Chunk 0 keeps its microphone text
        // even though its system sound is lost.
        QTRY_COMPARE(finalResults(manager->transcriptions()).size(), 3);
        QStringList ids = resultIds(finalResults(manager->transcriptions()));
        // Sorted because the order in which the texts arrive is not what this test checks.
        ids.sort();
        QCOMPARE(ids, QStringList({QStringLiteral("0-mic-final"), QStringLiteral("1-mic-final"),
                                   QStringLiteral("1-system-final")}));
        QVERIFY(manager->isRecording());
        QVERIFY(manager->recordingService()->isRecording());
    }

    // A snapshot still on its way when its meeting has been replaced is not left behind.
    void snapshotOfAReplacedMeetingIsRemoved() {
        RecordingManagerTestbed bed;
        AudioHarness audio;
        QVERIFY(audio.isReady());
        bed.defaults().set(QStringLiteral("transcriptionMethod"), QStringLiteral("Parakeet (Local)"));
        auto manager = bed.makeManager();
        const auto started = startNewRecording(*manager);
        QVERIFY2(started.ok(), qPrintable(started.ok() ? QString() : started.error().description));
        // Copied while the first meeting is current, so that it can still be called after that
        // meeting has been replaced.
        const auto handOver = manager->recordingService()->chunkCompletedCallback;
        manager->stopRecording();
        // Without a microphone the next meeting fails to start, after it has replaced the last one.
        bed.microphoneDevice.present = false;
        // The failure is expected. What matters is that the attempt has already made the first
        // meeting an old one.
        QVERIFY(!startNewRecording(*manager).ok());

        QTemporaryDir temporary;
        const auto snapshot = ChunkFiles::eager(temporary.path(), 0, 3000, QDateTime::currentDateTime());
        handOver(snapshot);
        // Checked without waiting: the file must be removed during the hand-over itself, before
        // the temporary folder's own cleanup could hide a leftover.
        QVERIFY(!QFile::exists(snapshot.systemAudioURL.toLocalFile()));
    }

    // A new meeting must not cut its first words as a repeat of the last meeting's.
    void newMeetingForgetsThePreviousTexts() {
        RecordingManagerTestbed bed;
        FakeOpenAIServer server;
        // Both uploads get the same text. If the first one were still remembered, the second would
        // be cut as a repeat and lose its words.
        server.script(transcriptionPath, FakeOpenAIServer::json(R"({"text":"alpha bravo charlie"})"));
        bed.validKey = true;
        bed.apiKey = QStringLiteral("sk-test-0123456789abcdefghij");
        bed.openAIBaseURL = server.url();
        // Without a microphone the start fails after the meeting has been reset.
        bed.microphoneDevice.present = false;
        auto manager = bed.makeManager();
        const QString folder = bed.home.filePath(QStringLiteral("chunks"));
        QVERIFY(QDir().mkpath(folder));
        manager->transcriptionService()->transcribeChunk(
            ChunkFiles::finished(folder, 0, QDateTime::currentDateTime()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(manager->transcriptions().size(), 1, 10000);
        std::optional<Result<void>> outcome;
        manager->startRecording(false, [&outcome](Result<void> result) { outcome = result; });
        // Any outcome will do, since the reset comes before the failure. The empty list that
        // follows shows that the reset took place.
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(manager->transcriptions().isEmpty());
        manager->transcriptionService()->transcribeChunk(
            ChunkFiles::finished(folder, 1, QDateTime::currentDateTime()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(manager->transcriptions().size(), 1, 10000);
        QCOMPARE(manager->transcriptions().constFirst().text, QStringLiteral("alpha bravo charlie"));
        // Two requests prove that the second text came from an upload of its own and is not the
        // first one shown again.
        QCOMPARE(server.requests().size(), 2);
    }
};

// Gives the test a QCoreApplication, so events, timers and sockets work without a display.
QTEST_GUILESS_MAIN(tst_RecordingManagerRecording)
#include "tst_RecordingManagerRecording.moc"
