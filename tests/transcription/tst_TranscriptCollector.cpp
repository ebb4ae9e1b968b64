/*
 * Checks how a TranscriptCollector turns recognized text into results: it trims the text, cuts
 * words that repeat the end of the same source's previous text, and drops what is left without
 * words. What remains is returned to the caller and also kept in a list for each recording folder.
 * Order matters, since every final text accepted becomes the one the next is cut against, so each
 * test starts with a new collector.
 */
#include "audio/AudioChunk.h"
#include "transcription/TranscriptCollector.h"

#include <QTest>

namespace {

const QDateTime start(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);
const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/recordings/standup/"));

// Chunks are 10 seconds long and follow each other without a gap: index 3 runs from 09:15:30 to
// 09:15:40. A higher index therefore means a later timestamp, which the ordering test relies on.
AudioChunk chunkAt(qint64 index, bool isEager = false) {
    AudioChunk chunk;
    chunk.startTime = start.addSecs(10 * index);
    chunk.endTime = chunk.startTime.addSecs(10);
    chunk.isEager = isEager;
    return chunk;
}

QStringList ids(const QList<TranscriptionResult>& results) {
    QStringList list;
    for (const auto& result : results)
        list.append(result.id());
    return list;
}

} // namespace

// What is delivered and kept of each recognized text, without engines.
class tst_TranscriptCollector : public QObject {
    Q_OBJECT
private slots:
    void dropsWhatHasNoWords_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << " \n\t ";
        QTest::newRow("blank audio marker") << "  [BLANK_AUDIO] ";
        // Matches the end of "and then we went home" regardless of case, so the cut leaves nothing
        // to deliver.
        QTest::newRow("only the repeated words") << "Went Home";
    }
    void dropsWhatHasNoWords() {
        QFETCH(QString, text);
        TranscriptCollector collector;
        QVERIFY(collector.collect("and then we went home", chunkAt(0), 0, folder, "system"));
        QVERIFY(!collector.collect(text, chunkAt(1), 1, folder, "system"));
        // The refused text left no entry behind; only the first chunk's result is kept.
        QCOMPARE(ids(collector.meetingTranscripts(folder)), QStringList({"0-system-final"}));
    }

    // Each source cuts against its own previous text; a snapshot's text is cut
    // but does not become the previous text, and a reset forgets them all.
    void overlapIsCutPerSource_data() {
        QTest::addColumn<QString>("secondSource");
        QTest::addColumn<bool>("eagerBetween");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same source") << "system" << false << false << "and slept";
        QTest::newRow("other source") << "mic" << false << false << "We went home and slept";
        QTest::newRow("combined source") << "combined" << false << false << "We went home and slept";
        QTest::newRow("after a snapshot") << "system" << true << false << "and slept";
        QTest::newRow("after a reset") << "system" << false << true << "We went home and slept";
    }
    // The first text ends in "we went home", and the second begins with the same words in other
    // case, so a cut leaves "and slept". Uncut rows return the whole sentence.
    void overlapIsCutPerSource() {
        QFETCH(QString, secondSource);
        QFETCH(bool, eagerBetween);
        QFETCH(bool, reset);
        QFETCH(QString, expected);
        TranscriptCollector collector;
        QVERIFY(collector.collect(" and then we went home ", chunkAt(0), 0, folder, "system"));
        if (eagerBetween) {
            // The snapshot is itself cut, down to "so". Had that become the previous text, the
            // final chunk would no longer overlap with it and would come back whole instead of as
            // "and slept".
            const auto snapshot = collector.collect("we went home so", chunkAt(1, true), 1, folder, "system");
            QVERIFY(snapshot);
            QCOMPARE(snapshot->text, QStringLiteral("so"));
        }
        if (reset)
            collector.resetPreviousTranscripts();
        const auto result = collector.collect("We went home and slept", chunkAt(1), 1, folder, secondSource);
        QVERIFY(result);
        QCOMPARE(result->text, expected);
    }

    void resultCarriesTheChunk() {
        TranscriptCollector collector;
        auto chunk = chunkAt(3, true);
        chunk.isPartial = true;
        // The index passed in, 7, differs from the 3 used to build the chunk. The result must take
        // its index from the argument and its timestamp from the chunk.
        const auto result = collector.collect("  early words\n", chunk, 7, folder, "mic");
        QVERIFY(result);
        QCOMPARE(result->text, QStringLiteral("early words"));
        QCOMPARE(result->timestamp, chunk.startTime);
        QCOMPARE(result->chunkIndex, qint64(7));
        QCOMPARE(result->source, QStringLiteral("mic"));
        QVERIFY(result->isEager);
        QVERIFY(result->isPartial);
    }

    // A final result replaces both kinds of its chunk and source, an eager one
    // only the eager; the kept list stays in timestamp order, per folder.
    void keptByChunkSourceAndKind_data() {
        QTest::addColumn<QStringList>("arrivals"); // "<index>-<source>-<e|f>"
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("newer snapshot replaces the older")
            << QStringList{"4-system-e", "4-system-e"} << QStringList{"4-system-eager"};
        QTest::newRow("final replaces the snapshot")
            << QStringList{"4-system-e", "4-system-f"} << QStringList{"4-system-final"};
        // Unlike the manager's merge, which drops a snapshot arriving after its final, the
        // collector keeps both. Their timestamps are equal, and they stay in order of arrival.
        QTest::newRow("snapshot after the final keeps both")
            << QStringList{"4-system-f", "4-system-e"} << QStringList{"4-system-final", "4-system-eager"};
        QTest::newRow("other source is kept")
            << QStringList{"4-system-f", "4-mic-f"} << QStringList{"4-system-final", "4-mic-final"};
        // The starts lie 50, 30 and 40 seconds after the first chunk's, so the kept order is 3, 4,
        // 5.
        QTest::newRow("ordered by timestamp")
            << QStringList{"5-system-f", "3-mic-f", "4-system-f"}
            << QStringList{"3-mic-final", "4-system-final", "5-system-final"};
    }
    void keptByChunkSourceAndKind() {
        QFETCH(QStringList, arrivals);
        QFETCH(QStringList, kept);
        TranscriptCollector collector;
        int n = 0;
        for (const auto& arrival : arrivals) {
            const auto parts = arrival.split('-');
            const qint64 index = parts[0].toLongLong();
            // Distinct words each time, so no overlap cuts a text away.
            QVERIFY(collector.collect(QStringLiteral("text%1").arg(n++), chunkAt(index, parts[2] == "e"),
                                      index, folder, parts[1]));
        }
        QCOMPARE(ids(collector.meetingTranscripts(folder)), kept);
        // Another folder's list stays empty, so recordings do not mix.
        QVERIFY(collector.meetingTranscripts(QUrl::fromLocalFile("/tmp/other/")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_TranscriptCollector)
#include "tst_TranscriptCollector.moc"
