#include "session/LateResultMerge.h"

#include "store/Note.h"
#include "transcription/TranscriptionResult.h"

#include <QTest>

namespace {

const QDateTime t0 = QDateTime(QDate(2025, 1, 5), QTime(14, 3, 0), Qt::UTC);

// A result of chunk `chunk`, which started `second` seconds into the meeting
// (its start as the recording reports it, with milliseconds).
TranscriptionResult said(const QString& text, qint64 chunk, int second, const QString& source = "mic",
                         bool eager = false) {
    return {text, t0.addMSecs(second * 1000 + 437), false, chunk, source, eager, QStringLiteral("/Recording")};
}

Note noteHolding(const QList<TranscriptionResult>& results) {
    Note note;
    note.structuredTranscript = QString::fromUtf8(TranscriptionResult::encodeArray(results));
    note.rawTranscript = QStringLiteral("as saved");
    return note;
}

QStringList storedTexts(const Note& note) {
    QStringList texts;
    const auto decoded = TranscriptionResult::decodeArray(note.structuredTranscript.toUtf8());
    for (const auto& result : decoded.value())
        texts.append(result.text + (result.isEager ? QStringLiteral(" (eager)") : QString()));
    return texts;
}

} // namespace

// Results that come after a meeting's save, added to its stored note: each
// chunk's words once, in time order, however often they come.
class tst_LateResultMerge : public QObject {
    Q_OBJECT
private slots:
    void eachResultIsInTheNoteOnce_data() {
        QTest::addColumn<QList<TranscriptionResult>>("saved");
        QTest::addColumn<QList<TranscriptionResult>>("late");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("changed");
        const auto first = said("First", 0, 0);
        const auto second = said("Second", 1, 10);
        QTest::newRow("a new chunk, in time order") << QList{second} << QList{first}
                                                    << QStringList{"First", "Second"} << true;
        // The same chunk transcribed again at the next start (the save had it).
        QTest::newRow("already there") << QList{first, second} << QList{first}
                                       << QStringList{"First", "Second"} << false;
        QTest::newRow("twice in a row") << QList{second} << QList{first, first}
                                        << QStringList{"First", "Second"} << true;
        QTest::newRow("replaces the chunk's snapshot")
            << QList{said("Fir", 0, 0, "mic", true), second} << QList{first} << QStringList{"First", "Second"}
            << true;
        QTest::newRow("a snapshot after the finished text") << QList{first} << QList{said("Fir", 0, 0, "mic", true)}
                                                            << QStringList{"First"} << false;
        // The other source of the chunk is its own result.
        QTest::newRow("the chunk's other source") << QList{first} << QList{said("Speaker", 0, 0, "system")}
                                                  << QStringList{"First", "Speaker"} << true;
        // A resumed meeting numbers its second recording's chunks from where
        // the manager was: the same index at another time is another chunk.
        QTest::newRow("same index, later chunk") << QList{first} << QList{said("Later", 0, 40)}
                                                 << QStringList{"First", "Later"} << true;
    }
    void eachResultIsInTheNoteOnce() {
        QFETCH(QList<TranscriptionResult>, saved);
        QFETCH(QList<TranscriptionResult>, late);
        QFETCH(QStringList, expected);
        QFETCH(bool, changed);
        Note note = noteHolding(saved);
        bool anyChange = false;
        for (const auto& result : late)
            anyChange = LateResultMerge::add(note, {result}) || anyChange;
        QCOMPARE(anyChange, changed);
        QCOMPARE(storedTexts(note), expected);
        if (changed)
            QCOMPARE(note.rawTranscript, expected.join(' '));
        else
            QCOMPARE(note.rawTranscript, QStringLiteral("as saved"));
    }

    // A note whose results cannot be read keeps them as they are and gains the words at the end.
    void anUnreadableTranscriptGainsTheWordsOnce() {
        Note note;
        note.structuredTranscript = QStringLiteral("{}");
        note.rawTranscript = QStringLiteral("Old words");
        QVERIFY(LateResultMerge::add(note, {said("New", 3, 30)}));
        QVERIFY(!LateResultMerge::add(note, {said("New", 3, 30), said("Snap", 4, 40, "mic", true)}));
        QCOMPARE(note.rawTranscript, QStringLiteral("Old words New"));
        QCOMPARE(note.structuredTranscript, QStringLiteral("{}"));
    }
};

QTEST_GUILESS_MAIN(tst_LateResultMerge)
#include "tst_LateResultMerge.moc"
