#include "SessionTestbed.h"

#include "session/DeviceLossNotice.h"
#include "session/MeetingClock.h"
#include "support/StoreFault.h"
#include "transcription/TranscriptionResult.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

// The texts of a structured transcript, in its order.
QStringList sentencesOf(const QString& structured) {
    QStringList texts;
    if (const auto results = TranscriptionResult::decodeArray(structured.toUtf8()))
        for (const auto& result : results.value())
            texts.append(result.text);
    return texts;
}

} // namespace

// A meeting whose last microphone goes away: the recording ends there and the
// meeting is saved with what was recorded, on the real recording manager,
// sound server and notes file.
class tst_MeetingSessionDeviceLoss : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AudioHarness> audio;
    std::unique_ptr<SessionTestbed> bed;

private slots:
    // A sound server of its own: the test unloads its microphone.
    void init() {
        audio = std::make_unique<AudioHarness>();
        QVERIFY(audio->isReady());
        // A case holds the file until the store's writes give up.
        bed = std::make_unique<SessionTestbed>(*audio,
                                               SessionTestbed::Options{.storeBusyTimeout = shortStoreWait});
    }
    void cleanup() {
        bed.reset();
        audio.reset();
    }

    void losingTheOnlyMicrophoneEndsAndSavesTheMeeting_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("recording") << false;
        QTest::newRow("paused") << true;
    }
    void losingTheOnlyMicrophoneEndsAndSavesTheMeeting() {
        QFETCH(bool, paused);
        auto& session = *bed->session;
        const auto id = bed->start();
        QVERIFY(id);
        // The time counted lies between what passed after the start and what
        // passed from before it, each read around the moment the count ends.
        QElapsedTimer sinceBegin;
        sinceBegin.start();
        QVERIFY(bed->begin());
        QElapsedTimer sinceStart;
        sinceStart.start();
        session.userNotes = QStringLiteral("Agenda before the headset died");
        QTRY_VERIFY_WITH_TIMEOUT(sentencesOf(session.structuredFinalTranscript()).contains("Speaker said 0"),
                                 20000);
        qint64 atLeast = 0;
        qint64 atMost = 0;
        if (paused) {
            atLeast = sinceStart.elapsed();
            session.pauseRecording();
            QTRY_VERIFY(session.isPaused());
            atMost = sinceBegin.elapsed();
            bed->clock.advance(std::chrono::milliseconds(1500)); // a pause of 1.5 s
        }

        // The only microphone unplugged: the server's default input becomes an
        // output's monitor, which is no microphone.
        if (!paused)
            atLeast = sinceStart.elapsed();
        QVERIFY(bed->audio.unloadDevice(QStringLiteral("bq_microphone")));
        QTRY_VERIFY_WITH_TIMEOUT(!bed->manager->isRecording(), 10000);
        if (!paused)
            atMost = sinceBegin.elapsed();
        QVERIFY(!session.isRecording());
        QVERIFY(!session.isPaused());
        const auto error = bed->manager->error();
        QVERIFY(error);
        QVERIFY2(error->description.contains(QStringLiteral("bq_microphone")),
                 qPrintable(error->description));
        // Told with its cause, in a message that stays.
        QTRY_VERIFY(session.recordingStoppedMessage());
        QCOMPARE(*session.recordingStoppedMessage(), DeviceLossNotice::text(error));
        QCOMPARE(bed->postedCount("MeetingStatusChanged"), 2);
        QCOMPARE(bed->posted.last().name == "MeetingStatusChanged"
                     ? bed->posted.last().userInfo.value("isActive")
                     : QVariant(false),
                 QVariant(false));

        // Saved with everything recorded so far, its time counted to the loss.
        QTRY_VERIFY_WITH_TIMEOUT(!session.activeMeetingNoteId(), 20000);
        QVERIFY(!session.isWaitingForTranscription());
        const auto saved = bed->storedNote(*id);
        QVERIFY(saved);
        QCOMPARE(saved->userNotes, QStringLiteral("Agenda before the headset died"));
        const QStringList texts = sentencesOf(saved->structuredTranscript);
        QVERIFY2(texts.contains("Speaker said 0") && texts.contains("I said 0"),
                 qPrintable(texts.join(" | ")));
        // The chunk the loss (or the pause) closed was transcribed too.
        QVERIFY2(texts.contains("Speaker said 1"), qPrintable(texts.join(" | ")));
        QVERIFY2(saved->totalMeetingTime >= atLeast / 1000.0 - 0.01 &&
                     saved->totalMeetingTime <= atMost / 1000.0 + 0.01,
                 qPrintable(QStringLiteral("%1 s saved, between %2 s and %3 s recorded")
                                .arg(saved->totalMeetingTime)
                                .arg(atLeast / 1000.0)
                                .arg(atMost / 1000.0)));
        const QFileInfo folder(saved->recordingPath);
        QVERIFY(folder.isDir());
        QVERIFY(QFileInfo::exists(QDir(folder.filePath()).filePath("recording_metadata.json")));

        // The clock stopped, and the error stays for the window.
        const QString clockText = session.recordingTimeString();
        QCOMPARE(clockText, MeetingClock::text(saved->totalMeetingTime));
        bed->clock.advance(std::chrono::milliseconds(1500));
        session.updateRecordingTime(); // a second's tick
        QCOMPARE(session.recordingTimeString(), clockText);
        QCOMPARE(bed->manager->error(), error);
        QCOMPARE(bed->audio.recordStreamCount(), 0);
    }

    // The store refuses the save that follows the loss: the stop's message no
    // longer calls the meeting saved but says why it is not, and no second
    // message tells the save's failure apart from it.
    void aLossWhoseSaveFailsIsToldInOneMessage() {
        auto& session = *bed->session;
        const auto id = bed->start();
        QVERIFY(id);
        QVERIFY(bed->begin());
        QStringList feedback;
        const Subscription heard = session.userFeedbackMessage.subscribe([&](const std::optional<QString>& message) {
            if (message)
                feedback.append(*message);
        });
        QTRY_VERIFY_WITH_TIMEOUT(sentencesOf(session.structuredFinalTranscript()).contains("Speaker said 0"),
                                 20000);
        auto lock = StoreFault::lock(bed->store.path());
        QVERIFY(lock.isActive());
        QVERIFY(bed->audio.unloadDevice(QStringLiteral("bq_microphone")));
        QTRY_VERIFY_WITH_TIMEOUT(!bed->manager->isRecording(), 10000);
        const auto error = bed->manager->error();
        QTRY_VERIFY(session.recordingStoppedMessage());
        QCOMPARE(*session.recordingStoppedMessage(), DeviceLossNotice::text(error));

        QTRY_VERIFY_WITH_TIMEOUT(!session.isWaitingForTranscription() &&
                                     *session.recordingStoppedMessage() != DeviceLossNotice::text(error),
                                 20000);
        const QString notice = *session.recordingStoppedMessage();
        QVERIFY2(notice.startsWith(QStringLiteral("Recording stopped because a sound device went away. Failed to "
                                                  "save the meeting")),
                 qPrintable(notice));
        QVERIFY2(!notice.contains(QStringLiteral("is saved")), qPrintable(notice));
        QVERIFY2(feedback.isEmpty(), qPrintable(feedback.join(" | ")));
        // Still the active meeting, so it can be saved once the store takes it.
        QCOMPARE(session.activeMeetingNoteId(), id);
        lock.release();
    }
};

QTEST_GUILESS_MAIN(tst_MeetingSessionDeviceLoss)
#include "tst_MeetingSessionDeviceLoss.moc"
