#include "session/TranscriptRecovery.h"
#include "transcription/ChunkLedger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

const QDateTime t0 = QDateTime(QDate(2025, 1, 5), QTime(14, 3, 0, 250), Qt::UTC);

AudioChunk chunkFile(const QString& folder, qint64 file, bool partial = false) {
    const QDir dir(folder);
    return {QUrl::fromLocalFile(dir.filePath(QStringLiteral("system_audio_%1.wav").arg(file))),
            QUrl::fromLocalFile(dir.filePath(QStringLiteral("mic_audio_%1.wav").arg(file))),
            t0.addSecs(10 * file), t0.addSecs(10 * file + 10), partial, false};
}

QList<bool> answered(const std::optional<ChunkLedger::Folder>& ledger) {
    QList<bool> flags;
    for (const auto& entry : ledger.value_or(ChunkLedger::Folder{}).entries)
        flags.append(entry.answered);
    return flags;
}

} // namespace

// The record, beside a recording's chunk files, of which chunks were
// transcribed: what a start after a quit, a logout or a crash finds to
// transcribe again.
class tst_ChunkLedger : public QObject {
    Q_OBJECT
private slots:
    void theRecordFollowsEachChunk() {
        QTemporaryDir documents;
        const QString folder = QDir(documents.path()).filePath(QStringLiteral("Recording_Jan 5 2025 at 2-03-00 PM"));
        QVERIFY(QDir().mkpath(folder));
        {
            ChunkLedger ledger;
            // A resumed meeting's recording numbers its chunks on from the manager's count.
            ledger.handed(folder, chunkFile(folder, 0), 7);
            ledger.handed(folder, chunkFile(folder, 1), 8);
            ledger.handed(folder, chunkFile(folder, 2, true), 9);
            ledger.settled(folder, 7, true);
            // A failed chunk stays to do; one answered later is done for good.
            ledger.settled(folder, 8, false);
            ledger.settled(folder, 9, true);
            ledger.settled(folder, 9, false);
        }
        const auto ledger = ChunkLedger::read(folder);
        QVERIFY(ledger);
        QCOMPARE(answered(ledger), (QList<bool>{true, false, true}));
        QVERIFY(ledger->note.isNull());
        QVERIFY(!ChunkLedger::isComplete(folder));
        const ChunkLedger::Entry& second = ledger->entries.at(1);
        QCOMPARE(second.file, 1);
        QCOMPARE(second.chunkIndex, 8);
        QCOMPARE(second.startTime, t0.addSecs(10));
        QCOMPARE(ledger->entries.at(2).isPartial, true);
        const AudioChunk again = second.chunk(folder);
        QCOMPARE(again.systemAudioURL, chunkFile(folder, 1).systemAudioURL);
        QCOMPARE(again.micAudioURL, chunkFile(folder, 1).micAudioURL);
        QCOMPARE(again.startTime, t0.addSecs(10));
        QVERIFY(!again.isEager);

        // The next start finds the one chunk left, and no other folder.
        const QString done = QDir(documents.path()).filePath(QStringLiteral("Recording_done"));
        QVERIFY(QDir().mkpath(done));
        {
            ChunkLedger ledger;
            ledger.handed(done, chunkFile(done, 0), 0);
            ledger.settled(done, 0, true);
        }
        QVERIFY(QDir().mkpath(QDir(documents.path()).filePath(QStringLiteral("Recording_without_record"))));
        auto left = TranscriptRecovery::search(documents.path());
        QCOMPARE(left.unanswered.keys(), QStringList{folder});
        QCOMPARE(left.unanswered.value(folder), *ledger);
        // Every chunk answered: marked, and passed by.
        QVERIFY(ChunkLedger::isComplete(done));
        QVERIFY(left.unmarked.isEmpty());

        // Transcribed at that start: nothing is left for the one after.
        {
            ChunkLedger recovering;
            recovering.adopt(folder, *ledger);
            recovering.settled(folder, 8, true);
        }
        QVERIFY(ChunkLedger::isComplete(folder));
        left = TranscriptRecovery::search(documents.path());
        QVERIFY(left.unanswered.isEmpty() && left.unmarked.isEmpty());
    }

    // The ledger names the meeting its recording belongs to, and keeps the
    // name when a later start takes it over.
    void theRecordNamesItsMeeting() {
        QTemporaryDir folder;
        const QUuid meeting = QUuid::createUuid();
        {
            ChunkLedger ledger;
            ledger.belongsTo(folder.path(), meeting);
            ledger.handed(folder.path(), chunkFile(folder.path(), 0), 0);
        }
        auto read = ChunkLedger::read(folder.path());
        QVERIFY(read);
        QCOMPARE(read->note, meeting);
        {
            ChunkLedger ledger;
            ledger.adopt(folder.path(), *read);
            ledger.settled(folder.path(), 0, true);
        }
        read = ChunkLedger::read(folder.path());
        QCOMPARE(read->note, meeting);
        QCOMPARE(answered(read), QList<bool>{true});
    }

    // The marker says every chunk is answered only while it is so: a chunk
    // handed over later takes it away.
    void theMarkerFollowsTheChunksLeft() {
        QTemporaryDir folder;
        ChunkLedger ledger;
        ledger.handed(folder.path(), chunkFile(folder.path(), 0), 0);
        ledger.settled(folder.path(), 0, true);
        QTRY_VERIFY(ChunkLedger::isComplete(folder.path()));
        ledger.handed(folder.path(), chunkFile(folder.path(), 1), 1);
        QTRY_VERIFY(!ChunkLedger::isComplete(folder.path()));
        QTRY_COMPARE(answered(ChunkLedger::read(folder.path())), (QList<bool>{true, false}));
    }

    // A ledger of an earlier build: no meeting named, no marker. It is read as
    // before, and once found answered it is marked for the starts after.
    void anEarlierBuildsRecordIsRead() {
        QTemporaryDir documents;
        const QString folder = QDir(documents.path()).filePath(QStringLiteral("Recording_earlier"));
        QVERIFY(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(ChunkLedger::fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"chunks": [{"file": 0, "chunkIndex": 0, "startTime": 1736085780250,
                       "endTime": 1736085790250, "isPartial": false, "answered": true}]})");
        file.close();
        const auto read = ChunkLedger::read(folder);
        QVERIFY(read);
        QVERIFY(read->note.isNull());
        QCOMPARE(read->entries.at(0).startTime, t0);
        const auto found = TranscriptRecovery::search(documents.path());
        QVERIFY(found.unanswered.isEmpty());
        QCOMPARE(found.unmarked, QStringList{folder});
        {
            ChunkLedger ledger;
            ledger.markComplete(found.unmarked);
        }
        QVERIFY(ChunkLedger::isComplete(folder));
        QVERIFY(TranscriptRecovery::search(documents.path()).unmarked.isEmpty());
    }

    void aDamagedRecordIsNotRead_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not JSON") << QByteArray("{\"chunks\": [");
        QTest::newRow("a key missing") << QByteArray("{\"chunks\": [{\"file\": 0, \"chunkIndex\": 0}]}");
    }
    void aDamagedRecordIsNotRead() {
        QFETCH(QByteArray, contents);
        QTemporaryDir folder;
        QFile file(QDir(folder.path()).filePath(ChunkLedger::fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QVERIFY(!ChunkLedger::read(folder.path()));
    }
};

QTEST_GUILESS_MAIN(tst_ChunkLedger)
#include "tst_ChunkLedger.moc"
