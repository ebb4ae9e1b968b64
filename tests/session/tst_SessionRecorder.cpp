#include "transcription/RecordingManagerTestbed.h"

#include "audio/RecordingService.h"
#include "session/SessionRecorder.h"
#include "support/AudioHarness.h"
#include "support/TestServices.h"

#include <QFileInfo>
#include <QTest>

#include <memory>
#include <optional>

// The session's recorder over a real recording manager recording from the
// test's own sound server; transcription is Parakeet, whose recognizer is
// never there, so no chunk leaves this machine.
class tst_SessionRecorder : public QObject {
    Q_OBJECT

    std::unique_ptr<AudioHarness> audio;
    std::unique_ptr<RecordingManagerTestbed> bed;
    std::unique_ptr<RecordingManager> manager;
    QList<QUrl> finished;
    std::unique_ptr<SessionRecorder> recorder;

    bool start(bool resuming = false) {
        std::optional<Result<void>> started;
        recorder->start(resuming, [&](Result<void> outcome) { started = outcome; });
        if (!QTest::qWaitFor([&] { return started.has_value(); }) || !*started)
            return false;
        return true;
    }

private slots:
    void init() {
        audio = std::make_unique<AudioHarness>();
        REQUIRE_TEST_SERVICE(audio->isReady(), "needs pulseaudio");
        bed = std::make_unique<RecordingManagerTestbed>();
        bed->defaults().set(QStringLiteral("chunkDurationSeconds"), 60);
        manager = bed->makeManager();
        finished.clear();
        recorder = std::make_unique<SessionRecorder>(*manager,
                                                     [this](const QUrl& folder) { finished.append(folder); });
    }
    void cleanup() {
        recorder.reset();
        manager.reset();
        bed.reset();
        audio.reset();
    }

    void recordsIntoAFolderAndReportsItAtTheStop() {
        QList<bool> recording;
        const auto watch = recorder->watchRecording([&](bool now) { recording.append(now); });
        QVERIFY(recorder->folder().isEmpty());
        QVERIFY(start());
        const QString folder = recorder->folder();
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(recording, QList<bool>({false, true}));
        bool stopped = false;
        recorder->stop([&] { stopped = true; });
        QVERIFY(stopped);
        QCOMPARE(finished, QList<QUrl>({QUrl::fromLocalFile(folder)}));
        QCOMPARE(recording.last(), false);
        // The stopped recording's folder stays the one told, for the save.
        QCOMPARE(recorder->folder(), folder);
        QVERIFY(!recorder->stopCause());
    }

    void mutedStaysMutedThroughPauseAndResume_data() {
        QTest::addColumn<bool>("muted");
        QTest::newRow("muted") << true;
        QTest::newRow("speaking") << false;
    }
    // A pause holds the microphone; the resume gives it back only as the user left it.
    void mutedStaysMutedThroughPauseAndResume() {
        QFETCH(bool, muted);
        QVERIFY(start());
        auto* service = manager->recordingService();
        recorder->setMuted(muted);
        QCOMPARE(service->isMicrophoneMuted(), muted);
        recorder->pause();
        QVERIFY(manager->isPaused());
        QVERIFY(service->isMicrophoneMuted());
        recorder->resume(muted);
        QVERIFY(!manager->isPaused());
        QCOMPARE(service->isMicrophoneMuted(), muted);
        recorder->stop({});
    }

    // The chunk running at a pause is closed and handed to transcription, so the
    // next one takes the next index. A stop closes the last; nothing is left to close.
    void aPauseClosesTheRunningChunk() {
        QVERIFY(start());
        auto* service = manager->recordingService();
        QCOMPARE(recorder->nextChunkIndex(), 0);
        recorder->pause();
        QCOMPARE(service->closedChunkCount(), 1);
        QTRY_COMPARE(recorder->nextChunkIndex(), 1);
        recorder->resume(false);
        recorder->stop({});
        const qint64 closed = service->closedChunkCount();
        recorder->closeChunk();
        QCOMPARE(service->closedChunkCount(), closed);
        QTRY_COMPARE(recorder->nextChunkIndex(), closed);
    }

    void resultsAreTheManagersAsTheyCome() {
        QList<qsizetype> sizes;
        const auto watch = recorder->watchResults(
            [&](const QList<TranscriptionResult>& results) { sizes.append(results.size()); });
        manager->transcriptions = parseResults(QStringLiteral("0-system-f 0-mic-f"));
        QCOMPARE(recorder->results().size(), 2);
        QCOMPARE(sizes, QList<qsizetype>({0, 2}));
    }

    // Losing the only microphone ends the recording by itself: the folder is
    // told as at a stop, and the cause is there when it is.
    void aLostMicrophoneEndsTheRecordingWithItsCause() {
        std::optional<Error> cause;
        recorder.reset();
        recorder = std::make_unique<SessionRecorder>(*manager, [&](const QUrl& folder) {
            finished.append(folder);
            cause = recorder->stopCause();
        });
        QVERIFY(start());
        const QString folder = recorder->folder();
        QVERIFY(audio->unloadDevice(QStringLiteral("bq_microphone")));
        QTRY_VERIFY_WITH_TIMEOUT(!manager->isRecording(), 10000);
        QCOMPARE(finished, QList<QUrl>({QUrl::fromLocalFile(folder)}));
        QVERIFY(cause);
        QVERIFY2(cause->description.contains(QStringLiteral("bq_microphone")),
                 qPrintable(cause->description));
    }

    // Once the session's recorder is gone the manager tells no one, and a start
    // still on its way answers no one.
    void aRecorderGoneHearsNothing() {
        bool answered = false;
        recorder->start(false, [&](Result<void>) { answered = true; });
        recorder.reset();
        QVERIFY(!manager->recordingFinished);
        QTRY_VERIFY_WITH_TIMEOUT(manager->isRecording(), 10000);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!answered);
        manager->stopRecording();
        QVERIFY(finished.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SessionRecorder)
#include "tst_SessionRecorder.moc"
