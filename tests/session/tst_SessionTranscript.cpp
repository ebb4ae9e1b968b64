#include "session/SessionTranscript.h"

#include "transcription/TranscriptionResult.h"

#include <QTest>

namespace {

const QDateTime t0 = QDateTime(QDate(2025, 1, 5), QTime(14, 3, 0), Qt::UTC);

// The recordings: the stored note's own last one, another meeting's, and the resumed one's.
const QString ownFolder = QStringLiteral("/Recording A");
const QString otherFolder = QStringLiteral("/Recording B");
const QString resumedFolder = QStringLiteral("/Recording A 2");

TranscriptionResult said(const QString& text, qint64 chunk, const QString& source = "system",
                         const QString& recording = otherFolder) {
    return TranscriptionResult{text,  t0.addSecs(10 * chunk + (source == "mic" ? 1 : 0)), false, chunk, source,
                               false, recording};
}

QStringList texts(const QList<TranscriptionResult>& results) {
    QStringList list;
    for (const auto& result : results)
        list.append(result.text);
    return list;
}

QStringList structuredTexts(const QString& structured) {
    const auto decoded = TranscriptionResult::decodeArray(structured.toUtf8());
    return decoded ? texts(decoded.value()) : QStringList{"<unreadable>"};
}

// A note's stored transcript of two results of an earlier recording.
const QList<TranscriptionResult> stored = {said("Stored 0", 0), said("Stored 0 mic", 0, "mic")};

} // namespace

// The meeting's transcript from the recording manager's lists: a new meeting
// takes them all, a resumed one its stored results and only what its own
// recording adds.
class tst_SessionTranscript : public QObject {
    Q_OBJECT
private slots:
    void aNewMeetingTakesEveryKeptResult() {
        SessionTranscript transcript;
        transcript.update({said("Hello", 1), said("you", 0), said("First", 0, "mic")});
        // The silence phrase is dropped; the rest is in time order.
        QCOMPARE(texts(transcript.transcriptionMessages()), (QStringList{"First", "Hello"}));
        QCOMPARE(transcript.finalTranscript(), QStringLiteral("First\n\nHello"));
        QCOMPARE(structuredTexts(transcript.structuredFinalTranscript()), (QStringList{"First", "Hello"}));
        QCOMPARE(texts(transcript.kept()), (QStringList{"First", "Hello"}));
        QCOMPARE(transcript.forAI(), QStringLiteral("<user>First</user>\n\n<system>Hello</system>\n\n"));
        transcript.rebuild({said("Hello", 1), said("First", 0, "mic")});
        QCOMPARE(transcript.finalTranscript(), QStringLiteral("First Hello"));
        QCOMPARE(structuredTexts(transcript.structuredFinalTranscript()), (QStringList{"First", "Hello"}));
    }

    // Every change of a text reaches the screens, announced before it lands.
    void eachTextIsPublished() {
        SessionTranscript transcript;
        int changes = 0;
        QStringList shown;
        const auto announced = transcript.subscribeWillChange([&changes] { ++changes; });
        const auto watched = transcript.finalTranscript.subscribe([&shown](const QString& text) { shown << text; });
        transcript.update({said("Hello", 0)});
        QCOMPARE(changes, 3);
        transcript.rebuild({said("Hello", 0), said("again", 1)});
        transcript.restore(QString::fromUtf8(TranscriptionResult::encodeArray(stored)), "Stored text");
        QCOMPARE(texts(transcript.transcriptionMessages()), (QStringList{"Stored 0", "Stored 0 mic"}));
        QCOMPARE(transcript.structuredFinalTranscript(), QString::fromUtf8(TranscriptionResult::encodeArray(stored)));
        transcript.clear();
        QCOMPARE(shown, (QStringList{"", "Hello", "Hello again", "Stored text", ""}));
        QVERIFY(transcript.transcriptionMessages().isEmpty());
        QCOMPARE(transcript.structuredFinalTranscript(), QStringLiteral("[]"));
        QCOMPARE(changes, 3 + 2 + 3 + 3);
    }

    // The manager still holds another meeting's results (chunks 0 to 2 of its
    // recording) when this note resumes; its recording goes on from chunk 3.
    void aResumedMeetingTakesOnlyItsOwnRecording_data() {
        QTest::addColumn<QList<TranscriptionResult>>("managerAfter");
        QTest::addColumn<QStringList>("expected");
        const QList<TranscriptionResult> earlier = {said("B0", 0), said("B1", 1), said("B2", 2)};
        QTest::newRow("nothing new") << earlier << QStringList{"Stored 0", "Stored 0 mic"};
        QTest::newRow("its own chunk") << earlier + QList{said("C3", 3, "system", resumedFolder)}
                                       << QStringList{"Stored 0", "Stored 0 mic", "C3"};
        // The other meeting's last chunk answered after the resume.
        QTest::newRow("another meeting answers late")
            << earlier + QList{said("B2 mic", 2, "mic"), said("C3", 3, "system", resumedFolder)}
            << QStringList{"Stored 0", "Stored 0 mic", "C3"};
        // This note's own earlier recording answered its last chunk after the resume.
        QTest::newRow("its earlier recording answers late")
            << earlier + QList{said("A1 mic", 1, "mic", ownFolder), said("C3", 3, "system", resumedFolder)}
            << QStringList{"Stored 0", "Stored 0 mic", "A1 mic", "C3"};
    }
    void aResumedMeetingTakesOnlyItsOwnRecording() {
        QFETCH(QList<TranscriptionResult>, managerAfter);
        QFETCH(QStringList, expected);
        SessionTranscript transcript;
        transcript.update({said("B0", 0), said("B1", 1)});
        transcript.restore(QString::fromUtf8(TranscriptionResult::encodeArray(stored)), "Stored 0\n\nStored 0 mic",
                           ownFolder);
        QCOMPARE(texts(transcript.transcriptionMessages()), (QStringList{"Stored 0", "Stored 0 mic"}));
        const QList<TranscriptionResult> held = {said("B0", 0), said("B1", 1), said("B2", 2)};
        transcript.markEarlier(held, {otherFolder, ownFolder});
        // Once more as the recording starts: nothing came meanwhile.
        transcript.markEarlier(held, {otherFolder, ownFolder});
        transcript.update(managerAfter);
        QCOMPARE(texts(transcript.transcriptionMessages()), expected);
        QCOMPARE(structuredTexts(transcript.structuredFinalTranscript()), expected);
        QCOMPARE(transcript.finalTranscript(), expected.join("\n\n"));
        transcript.rebuild(managerAfter);
        QCOMPARE(transcript.finalTranscript(), expected.join(" "));
        // Its results still to come are the saved meeting's.
        QCOMPARE(transcript.ownRecordings({otherFolder, ownFolder, resumedFolder}),
                 (QSet<QString>{ownFolder, resumedFolder}));
    }

    // A stored transcript that cannot be read: its plain text leads, once.
    void anUnreadableStoredTranscriptKeepsItsText_data() {
        QTest::addColumn<QString>("structured");
        QTest::newRow("damaged") << "[{\"text\":";
        QTest::newRow("migrated empty object") << "{}";
    }
    void anUnreadableStoredTranscriptKeepsItsText() {
        QFETCH(QString, structured);
        SessionTranscript transcript;
        transcript.restore(structured, "Old words");
        QVERIFY(transcript.transcriptionMessages().isEmpty());
        QCOMPARE(transcript.finalTranscript(), QStringLiteral("Old words"));
        transcript.markEarlier({}, {});
        transcript.update({said("New", 0)});
        QCOMPARE(transcript.finalTranscript(), QStringLiteral("Old words\n\nNew"));
        QCOMPARE(structuredTexts(transcript.structuredFinalTranscript()), QStringList{"New"});
        transcript.rebuild({said("New", 0)});
        QCOMPARE(transcript.finalTranscript(), QStringLiteral("Old words New"));
    }

    void clearingStartsANewMeeting() {
        SessionTranscript transcript;
        transcript.restore(QString::fromUtf8(TranscriptionResult::encodeArray(stored)), {});
        transcript.markEarlier({said("B0", 0)}, {otherFolder});
        transcript.update({said("B0", 0), said("C1", 1, "system", resumedFolder)});
        transcript.clear();
        transcript.update({said("B0", 0), said("C1", 1, "system", resumedFolder)});
        QCOMPARE(texts(transcript.transcriptionMessages()), (QStringList{"B0", "C1"}));
        QCOMPARE(transcript.finalTranscript(), QStringLiteral("B0\n\nC1"));
    }
};

QTEST_GUILESS_MAIN(tst_SessionTranscript)
#include "tst_SessionTranscript.moc"
