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

QList<bool> answered(const std::optional<QList<ChunkLedger::Entry>>& entries) {
    QList<bool> flags;
    for (const auto& entry : entries.value_or(QList<ChunkLedger::Entry>{}))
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
        const auto entries = ChunkLedger::read(folder);
        QVERIFY(entries);
        QCOMPARE(answered(entries), (QList<bool>{true, false, true}));
        const ChunkLedger::Entry& second = entries->at(1);
        QCOMPARE(second.file, 1);
        QCOMPARE(second.chunkIndex, 8);
        QCOMPARE(second.startTime, t0.addSecs(10));
        QCOMPARE(entries->at(2).isPartial, true);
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
        auto left = TranscriptRecovery::unanswered(documents.path());
        QCOMPARE(left.keys(), QStringList{folder});
        QCOMPARE(left.value(folder), *entries);

        // Transcribed at that start: nothing is left for the one after.
        {
            ChunkLedger ledger;
            ledger.adopt(folder, *entries);
            ledger.settled(folder, 8, true);
        }
        QVERIFY(TranscriptRecovery::unanswered(documents.path()).isEmpty());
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
