#include "SessionTestbed.h"

#include "audio/WAVHelpers.h"
#include "platform/Paths.h"
#include "session/TranscriptRecovery.h"
#include "transcription/ChunkLedger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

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

const QString systemFile = QStringLiteral("system_audio_0.wav");
const QString micFile = QStringLiteral("mic_audio_0.wav");

// A recording folder an earlier run left with its one chunk (a second of a
// tone, from both sources) handed to transcription and not answered, its
// ledger naming `note` (none: no meeting claimed it).
QString leftUnanswered(const QString& parent, const QString& name, const QUuid& note) {
    const QDir folder(QDir(parent).filePath(name));
    folder.mkpath(QStringLiteral("."));
    QByteArray pcm;
    for (int sample = 0; sample < 16000; ++sample) {
        const auto value = qint16(8000 * std::sin(2 * M_PI * 440 * sample / 16000.0));
        pcm.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    const QByteArray wav = makeWAVData(pcm, 1, 16, 16000);
    for (const QString& file : {systemFile, micFile}) {
        QFile out(folder.filePath(file));
        if (!out.open(QIODevice::WriteOnly) || out.write(wav) != wav.size())
            return {};
    }
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
    ChunkLedger ledger;
    if (!note.isNull())
        ledger.belongsTo(folder.path(), note);
    ledger.handed(folder.path(),
                  {QUrl::fromLocalFile(folder.filePath(systemFile)), QUrl::fromLocalFile(folder.filePath(micFile)),
                   start, start.addSecs(1), false, false},
                  0);
    return folder.path();
}

bool keepsItsSound(const QString& folder) {
    return QFileInfo::exists(QDir(folder).filePath(systemFile)) && QFileInfo::exists(QDir(folder).filePath(micFile));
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

    // A folder whose meeting was deleted, or that no meeting claimed, is read
    // by one start and then passed by: marked done, its sound kept, nothing of
    // it transcribed. A meeting still held keeps what failed to do.
    void aDeletedMeetingsFolderIsReadOnce() {
        SessionTestbed bed;
        bed.recognizers.parakeet->answers.setFallback(
            FakeAnswer::failed(QStringLiteral("The model stopped")));
        Note kept;
        kept.title = QStringLiteral("Budget");
        QVERIFY(bed.store.manager().saveNote(kept));
        const QString documents = Paths::homeDocumentsDirectory();
        const QString deleted =
            leftUnanswered(documents, QStringLiteral("Recording_deleted"), QUuid::createUuid());
        const QString unclaimed = leftUnanswered(documents, QStringLiteral("Recording_unclaimed"), QUuid());
        const QString held = leftUnanswered(documents, QStringLiteral("Recording_held"), kept.id);
        QVERIFY(!deleted.isEmpty() && !unclaimed.isEmpty() && !held.isEmpty());
        QCOMPARE(TranscriptRecovery::search(documents).unanswered.size(), 3);

        // The next start.
        bed.makeSession();
        bool completing = false;
        const auto watching = bed.session->meetingsBeingCompleted.subscribe(
            [&](const QSet<QUuid>& ids) { completing = completing || ids.contains(kept.id); });
        QTRY_VERIFY_WITH_TIMEOUT(completing && bed.session->meetingsBeingCompleted().isEmpty(), 20000);
        QTRY_VERIFY(ChunkLedger::isComplete(deleted) && ChunkLedger::isComplete(unclaimed));
        QVERIFY(!ChunkLedger::isComplete(held));
        for (const QString& folder : {deleted, unclaimed, held})
            QVERIFY2(keepsItsSound(folder), qPrintable(folder));
        const QStringList heard = bed.recognizers.parakeet->answers.calls();
        QVERIFY2(heard.filter(QStringLiteral("Recording_held")).size() == heard.size() && !heard.isEmpty(),
                 qPrintable(heard.join(QLatin1Char(' '))));

        // A later start reads the held meeting's folder only.
        QCOMPARE(TranscriptRecovery::search(documents).unanswered.keys(), QStringList{held});
    }
};

QTEST_MAIN(tst_TranscriptRecovery)
#include "tst_TranscriptRecovery.moc"
