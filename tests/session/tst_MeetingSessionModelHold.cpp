#include "SessionTestbed.h"

#include "transcription/ChunkLedger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The chunk indexes of the note's stored final microphone texts, one entry per text.
QList<qint64> storedMicrophoneChunks(const Note& note) {
    QList<qint64> chunks;
    for (const auto& element : QJsonDocument::fromJson(note.structuredTranscript.toUtf8()).array()) {
        const QJsonObject result = element.toObject();
        if (result.value("source").toString() == QLatin1String("mic") && !result.value("isEager").toBool())
            chunks.append(qint64(result.value("chunkIndex").toDouble()));
    }
    std::sort(chunks.begin(), chunks.end());
    return chunks;
}

QList<qint64> ledgerChunks(const QString& folder) {
    QList<qint64> chunks;
    for (const auto& entry : ChunkLedger::read(folder).value_or(ChunkLedger::Folder{}).entries)
        chunks.append(entry.chunkIndex);
    std::sort(chunks.begin(), chunks.end());
    return chunks;
}

bool everyChunkAnswered(const QString& folder) {
    const auto entries = ChunkLedger::read(folder).value_or(ChunkLedger::Folder{}).entries;
    return !entries.isEmpty() &&
           std::all_of(entries.begin(), entries.end(), [](const ChunkLedger::Entry& entry) { return entry.answered; });
}

} // namespace

// A meeting recorded while the Parakeet model can't be got (its download
// fails) over the real recording manager, sound server and notes file: the
// session says so as the meeting starts, keeps every chunk, and adds the
// chunks' words to the meeting once the model loads, with no new start.
class tst_MeetingSessionModelHold : public QObject {
    Q_OBJECT
private:
    // The Parakeet download fails from now on, and the current model is given up.
    static void breakParakeet(SessionTestbed& bed) {
        bed.recognizers.parakeetDownloads.setFallback(FakeAnswer::failed(QStringLiteral("network error")));
        bed.manager->configureTranscriptionServices();
        QTRY_VERIFY(bed.manager->modelLoadFailure().has_value());
    }
    static void mendParakeet(SessionTestbed& bed) {
        bed.recognizers.parakeetDownloads.setFallback(FakeAnswer::success(bed.recognizers.modelFolder));
        bed.session->retryTranscriptionModel();
    }
    // Starts a meeting and checks what the session says of its words as it
    // starts: its start tries the model once more, and that try fails too.
    static std::optional<QUuid> startHeld(SessionTestbed& bed) {
        const auto id = bed.start();
        if (!id || !bed.begin() ||
            !QTest::qWaitFor([&] { return bed.session->transcriptionHold().has_value(); }, 20000))
            return std::nullopt;
        const auto hold = bed.session->transcriptionHold();
        if (!hold || hold->meeting != *id || hold->remedy != TranscriptionHold::Remedy::retry ||
            !hold->text.contains(QStringLiteral("network error")) ||
            !hold->text.startsWith(QStringLiteral("This meeting's words are not being transcribed")))
            return std::nullopt;
        return id;
    }

private slots:
    void aSavedMeetingGetsItsWordsOnceTheModelLoads() {
        SessionTestbed bed;
        breakParakeet(bed);
        const auto id = startHeld(bed);
        QVERIFY(id);
        // Two chunks, the second (of two seconds) closed by the stop.
        QTRY_VERIFY_WITH_TIMEOUT(bed.manager->recordingDuration() >= 7.0, 20000);
        QCOMPARE(bed.finish(false), std::optional(true));
        const QString folder = bed.storedNote(*id)->recordingPath;
        QCOMPARE(ledgerChunks(folder), (QList<qint64>{0, 1}));
        QVERIFY(storedMicrophoneChunks(*bed.storedNote(*id)).isEmpty());
        QVERIFY(!everyChunkAnswered(folder));
        // Still told once the meeting is saved, in words for a meeting that no longer records.
        QCOMPARE(bed.session->transcriptionHold()->meeting, *id);
        QTRY_VERIFY(bed.session->transcriptionHold()->text.startsWith(
            QStringLiteral("This meeting's words were not transcribed: the Parakeet model")));

        mendParakeet(bed);
        QTRY_VERIFY_WITH_TIMEOUT(everyChunkAnswered(folder), 20000);
        bed.store.notifier().waitForPendingWrites();
        QCOMPARE(storedMicrophoneChunks(*bed.storedNote(*id)), (QList<qint64>{0, 1}));
        QVERIFY(!bed.session->transcriptionHold());
    }

    // Try Again on a model that still fails: the hold says at once that it
    // tries, then why the words wait again, so the user sees it ran.
    void aTryThatFailsAgainIsSeen() {
        SessionTestbed bed;
        breakParakeet(bed);
        const auto id = startHeld(bed);
        QVERIFY(id);
        const auto failed = bed.session->transcriptionHold();
        QList<std::optional<TranscriptionHold>> shown;
        const auto watching = bed.session->transcriptionHold.subscribe(
            [&shown](const std::optional<TranscriptionHold>& hold) { shown.append(hold); });
        shown.clear();
        bed.session->retryTranscriptionModel();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first(), std::optional(failed->trying(TranscriptionHold::Attempt::loading)));
        QVERIFY(shown.first()->text.startsWith(QStringLiteral("Trying to load the model again")));
        QTRY_COMPARE_WITH_TIMEOUT(bed.session->transcriptionHold(), failed, 20000);
        QCOMPARE(bed.finish(false), std::optional(true));
    }

    // The model loads while the meeting records: the chunks it gave up come
    // back into the meeting's own transcript, never into its note behind the
    // session's back, and the saved meeting holds each chunk's words once.
    void aRecordingMeetingTakesBackTheChunksItGaveUp() {
        SessionTestbed bed;
        breakParakeet(bed);
        const auto id = startHeld(bed);
        QVERIFY(id);
        QTRY_VERIFY_WITH_TIMEOUT(bed.manager->currentChunkIndex() >= 1, 20000);
        // Its first chunk was given up.
        QTRY_VERIFY_WITH_TIMEOUT(!bed.manager->isTranscribingClosedChunks(), 20000);
        QVERIFY(bed.session->transcriptionMessages().isEmpty());

        mendParakeet(bed);
        QTRY_VERIFY_WITH_TIMEOUT(bed.session->finalTranscript().contains(QStringLiteral("I said 0")), 20000);
        QVERIFY(!bed.session->transcriptionHold());
        QVERIFY(bed.session->isRecording());
        QCOMPARE(bed.finish(false), std::optional(true));
        const QString folder = bed.storedNote(*id)->recordingPath;
        QTRY_VERIFY_WITH_TIMEOUT(everyChunkAnswered(folder), 20000);
        bed.store.notifier().waitForPendingWrites();
        QCOMPARE(storedMicrophoneChunks(*bed.storedNote(*id)), ledgerChunks(folder));
    }
};

QTEST_MAIN(tst_MeetingSessionModelHold)
#include "tst_MeetingSessionModelHold.moc"
