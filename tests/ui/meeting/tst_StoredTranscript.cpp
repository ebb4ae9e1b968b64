/*
 * Reads transcripts back from their stored text through StoredTranscript and compares only the
 * texts, in order. encoded() builds the input with the real encoder, so the good cases are a round
 * trip, while hand-written strings stand for rows that hold no readable results. The last test
 * puts several strings through one object, as it must not answer with what it read before.
 */
#include "transcription/TranscriptionResult.h"
#include "ui/meeting/StoredTranscript.h"

#include <QTest>

namespace {
// Offsets are seconds after a fixed start. The index counts up in list order, not in time order,
// so an unsorted input is stored just as unsorted.
QString encoded(const QList<std::pair<QString, int>>& textsAtSeconds) {
    QList<TranscriptionResult> results;
    const QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    int index = 0;
    for (const auto& [text, seconds] : textsAtSeconds)
        results.append(
            TranscriptionResult{text, start.addSecs(seconds), false, index++, QStringLiteral("mic"), false});
    return QString::fromUtf8(TranscriptionResult::encodeArray(results));
}

QStringList texts(const QList<TranscriptionResult>& results) {
    QStringList out;
    for (const auto& result : results)
        out.append(result.text);
    return out;
}
} // namespace

// A stored note's transcript results as the meeting screen lists them.
class tst_StoredTranscript : public QObject {
    Q_OBJECT
private slots:
    void results_data() {
        QTest::addColumn<QString>("structured");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("in time order")
            << encoded({{"first", 0}, {"second", 10}}) << QStringList{"first", "second"};
        // The 20 s result is stored first and must come last; the two at 5 s keep their stored
        // order.
        QTest::newRow("stored out of order") << encoded({{"later", 20}, {"earlier", 5}, {"same time", 5}})
                                             << QStringList{"earlier", "same time", "later"};
        QTest::newRow("migrated row") << "{}" << QStringList{};
        // Valid JSON, but the text is a number instead of a string, so no result is expected.
        QTest::newRow("malformed") << "[{\"text\": 1}]" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void results() {
        QFETCH(QString, structured);
        QFETCH(QStringList, expected);
        StoredTranscript transcript;
        QCOMPARE(texts(transcript.results(structured)), expected);
    }

    // A note saved again with another transcript is read afresh, also back to an unreadable one.
    void changedTextIsReadAgain() {
        StoredTranscript transcript;
        QCOMPARE(texts(transcript.results(encoded({{"one", 0}}))), QStringList{"one"});
        QCOMPARE(texts(transcript.results(encoded({{"one", 0}, {"two", 5}}))), (QStringList{"one", "two"}));
        // Unreadable text must give an empty list, not the two results of the call before.
        QCOMPARE(texts(transcript.results(QStringLiteral("not json"))), QStringList{});
        QCOMPARE(texts(transcript.results(encoded({{"one", 0}}))), QStringList{"one"});
    }
};

QTEST_APPLESS_MAIN(tst_StoredTranscript)
#include "tst_StoredTranscript.moc"
