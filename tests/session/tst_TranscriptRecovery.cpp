#include "SessionTestbed.h"

#include "platform/Paths.h"
#include "session/TranscriptRecovery.h"
#include "transcription/ChunkLedger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The stored final microphone results: their texts and times, in stored order.
QList<QJsonObject> microphoneResults(const Note& note) {
    QList<QJsonObject> results;
    for (const auto& element : QJsonDocument::fromJson(note.structuredTranscript.toUtf8()).array())
        if (element.toObject().value("source").toString() == QLatin1String("mic") &&
            !element.toObject().value("isEager").toBool())
            results.append(element.toObject());
    return results;
}

// Each recognizer answer names the folder and the file it heard.
FakeAnswer answerNaming(const QString& audioPath) {
    const QFileInfo file(audioPath);
    return FakeAnswer::success(QStringLiteral("Heard %1 of %2").arg(file.fileName(), file.dir().dirName()));
}

} // namespace

// The next start completes what an earlier run left untranscribed, over the
// real recording manager, sound server, recording folders and notes file: a
// meeting whose chunks failed, resumed (so its note records only its newer
// folder), then left. A "start" is a new session over the same files.
class tst_TranscriptRecovery : public QObject {
    Q_OBJECT
private:
    // Records a second or more into the session's meeting, just started, and stops it.
    static bool recordASecondAndStop(SessionTestbed& bed) {
        const QString started = bed.session->recordingTimeString();
        if (!QTest::qWaitFor([&] { return bed.session->recordingTimeString() != started; }, 20000))
            return false;
        return bed.finish(false) == std::optional(true);
    }

private slots:
    void aResumedMeetingsOlderFolderIsCompleted() {
        auto bed = std::make_unique<SessionTestbed>();
        // One chunk per recording: the stop closes it.
        bed->defaults.set(RecordingManager::chunkDurationSecondsKey, 60);
        bed->recognizers.parakeet->answers.setFallback(FakeAnswer::failed(QStringLiteral("The model stopped")));
        const auto id = bed->start();
        QVERIFY(id && bed->begin());
        QVERIFY(recordASecondAndStop(*bed));
        const QString older = bed->storedNote(*id)->recordingPath;
        QCOMPARE(bed->resume(*bed->storedNote(*id)), id);
        QVERIFY(recordASecondAndStop(*bed));
        const QString newer = bed->storedNote(*id)->recordingPath;
        QVERIFY(!older.isEmpty() && newer != older);
        QVERIFY(microphoneResults(*bed->storedNote(*id)).isEmpty());
        const QString documents = Paths::homeDocumentsDirectory();
        QTRY_COMPARE(TranscriptRecovery::search(documents).unanswered.size(), 2);
        QCOMPARE(ChunkLedger::read(older)->note, *id);

        // The next start, with the model working.
        bed->recognizers.parakeet->answers.setFallback(answerNaming);
        bed->makeSession();
        QTRY_VERIFY_WITH_TIMEOUT(microphoneResults(*bed->storedNote(*id)).size() == 2, 20000);
        QTRY_VERIFY(bed->session->meetingsBeingCompleted().isEmpty());
        bed->store.notifier().waitForPendingWrites();
        const auto results = microphoneResults(*bed->storedNote(*id));
        QCOMPARE(results.size(), 2);
        // In time order: the older folder's words first.
        QVERIFY2(results[0].value("text").toString().endsWith(QFileInfo(older).fileName()),
                 qPrintable(bed->storedNote(*id)->structuredTranscript));
        QVERIFY(results[1].value("text").toString().endsWith(QFileInfo(newer).fileName()));
        const QString transcript = bed->storedNote(*id)->rawTranscript;
        QVERIFY2(transcript.indexOf(QFileInfo(older).fileName()) < transcript.indexOf(QFileInfo(newer).fileName()),
                 qPrintable(transcript));
        QCOMPARE(bed->storedNote(*id)->recordingPath, newer);

        // Nothing is left for a later start to add again, and it reads neither ledger.
        QTRY_VERIFY(ChunkLedger::isComplete(older) && ChunkLedger::isComplete(newer));
        const auto left = TranscriptRecovery::search(documents);
        QVERIFY(left.unanswered.isEmpty() && left.unmarked.isEmpty());
    }
};

QTEST_MAIN(tst_TranscriptRecovery)
#include "tst_TranscriptRecovery.moc"
