/*
 * Builds a stored note and a session that hold transcripts with different words, then reads both
 * through one MeetingTranscript, so the words that come back show which source was used. The tests
 * steer that choice with the session's activeMeetingNoteId alone. They check the plain text, the
 * order of the results, the emptiness test and the text that reaches the pasteboard.
 */
#include "MeetingScreenFixture.h"

#include "transcription/TranscriptionResult.h"
#include "ui/meeting/MeetingNoteModel.h"
#include "ui/meeting/MeetingTranscript.h"

namespace {
const QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);

// The same number sets both the timestamp and the numeric field after it, so the two cannot
// disagree about the order of results.
TranscriptionResult result(const QString& text, int seconds, const QString& source = QStringLiteral("mic")) {
    return TranscriptionResult{text, start.addSecs(seconds), false, seconds, source, false};
}

QStringList texts(const QList<TranscriptionResult>& results) {
    QStringList list;
    for (const auto& one : results)
        list.append(one.text);
    return list;
}
} // namespace

// Which transcript the meeting screen shows and copies, without the screen:
// the session's while the note is its running meeting, the stored one otherwise.
class tst_MeetingTranscript : public MeetingScreenTestCase {
    Q_OBJECT
private:
    // A stored note with a transcript, and live results out of time order in the session.
    Note storedWithLiveSession() {
        Note note = fixture->storeNote(QStringLiteral("Transcript"));
        // The later result is encoded first. The tests expect "stored one" before "stored two", so
        // they pass only if the results are put in time order on reading.
        note.structuredTranscript = QString::fromUtf8(
            TranscriptionResult::encodeArray({result("stored two", 20), result("stored one", 0)}));
        note.rawTranscript = QStringLiteral("stored text");
        fixture->bed.store.notifier().updateNote(note);
        // The update is written in the background, so this wait puts the transcripts in the notes
        // file before a test goes on.
        fixture->bed.store.notifier().waitForPendingWrites();
        session().transcriptionMessages = {result("live two", 30, "system"), result("live one", 10)};
        session().finalTranscript = QStringLiteral("live text");
        return note;
    }

    std::unique_ptr<MeetingNoteModel> modelOf(const Note& note) {
        return std::make_unique<MeetingNoteModel>(note, fixture->viewModel, session(),
                                                  fixture->bed.store.notifier(), fixture->timers);
    }

private slots:
    void theSessionsWhileItCarriesTheNote_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("results");
        QTest::newRow("running meeting") << true << "live text" << QStringList{"live one", "live two"};
        QTest::newRow("stored meeting") << false << "stored text" << QStringList{"stored one", "stored two"};
    }
    void theSessionsWhileItCarriesTheNote() {
        QFETCH(bool, active);
        QFETCH(QString, text);
        QFETCH(QStringList, results);
        const Note note = storedWithLiveSession();
        // The stored case uses a foreign id rather than none: some meeting is running, and only
        // the comparison with this note's id can rule its transcript out.
        session().activeMeetingNoteId = active ? std::optional(note.id) : std::optional(QUuid::createUuid());
        const auto model = modelOf(note);
        const MeetingTranscript transcript(*model, session());
        QCOMPARE(transcript.plainText(), text);
        QCOMPARE(texts(transcript.results()), results);
        QVERIFY(!transcript.isEmpty());

        // It follows the session: the meeting ends, or another one starts.
        session().activeMeetingNoteId = active ? std::optional(QUuid::createUuid()) : std::optional(note.id);
        // The same transcript object is asked again with no event loop turn in between, so the
        // source must be chosen at each call and not when the object is built.
        QCOMPARE(transcript.plainText(),
                 active ? QStringLiteral("stored text") : QStringLiteral("live text"));
    }

    // The running meeting's own transcript counts, not what the note held before.
    void aRunningMeetingWithoutWordsIsEmpty() {
        const Note note = storedWithLiveSession();
        session().activeMeetingNoteId = note.id;
        session().transcriptionMessages = QList<TranscriptionResult>{};
        // White space alone counts as no words. The note still has its stored text and results, so
        // a fallback to them would make the transcript non-empty.
        session().finalTranscript = QStringLiteral(" \n ");
        const auto model = modelOf(note);
        const MeetingTranscript transcript(*model, session());
        QVERIFY(transcript.isEmpty());
        QVERIFY(transcript.results().isEmpty());
    }

    void copiesTheShownTranscript_data() {
        QTest::addColumn<bool>("withResults");
        QTest::addColumn<QString>("copied");
        // Times count from the earliest result, not from the meeting's start: the results lie at
        // 10 s and 30 s, which gives [00:00] and [00:20].
        QTest::newRow("results")
            << true
            << "SESSION TRANSCRIPT\n====================\n\n\nMIC AUDIO [00:00]:\n    live one\n\n"
               "SYSTEM AUDIO [00:20]:\n    live two";
        QTest::newRow("text only") << false << "live text";
    }
    void copiesTheShownTranscript() {
        QFETCH(bool, withResults);
        QFETCH(QString, copied);
        const Note note = storedWithLiveSession();
        session().activeMeetingNoteId = note.id;
        // Without results the plain text is copied as it is, with no heading or time marks.
        if (!withResults)
            session().transcriptionMessages = QList<TranscriptionResult>{};
        const auto model = modelOf(note);
        MeetingTranscript(*model, session()).copy(Pasteboard::general());
        QCOMPARE(Pasteboard::general().string(), copied);
    }
};

QTEST_MAIN(tst_MeetingTranscript)
#include "tst_MeetingTranscript.moc"
