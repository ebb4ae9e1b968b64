/*
 * Checks how a meeting's texts are replaced by a resumed note, emptied for a new meeting and
 * filled by generated notes. Each test sets fields on a MeetingContents directly, lets one
 * operation change them, and reads the result back from the fields or from the snapshot made by
 * noteContents().
 */
#include "session/MeetingContents.h"

#include "store/Note.h"

#include <QTest>

// The meeting's own texts as a resume, a new meeting, the writer and the AI
// notes see them.
class tst_MeetingContents : public QObject {
    Q_OBJECT

private slots:
    void aResumedNoteReplacesTheMeetingAndANewOneClearsIt() {
        MeetingContents contents;
        contents.meetingPromptOverride = QStringLiteral("Summarize {{transcript}}");
        // Left over on purpose, so that restore has a folder of another meeting to drop.
        contents.currentRecordingURL = QUrl::fromLocalFile("/recordings/Recording_of_another_meeting");
        Note note;
        note.title = QStringLiteral("Planning");
        note.userNotes = QStringLiteral("typed");
        note.formattedNotes = QStringLiteral("# Notes");
        note.totalMeetingTime = 93.5;

        contents.restore(note);
        // The transcripts are passed in by the caller; the other values come from the restored
        // note.
        const auto resumed = contents.noteContents(QStringLiteral("raw"), QStringLiteral("[]"));
        QCOMPARE(resumed.title, note.title);
        QCOMPARE(resumed.userNotes, note.userNotes);
        QCOMPARE(resumed.formattedNotes, note.formattedNotes);
        QCOMPARE(resumed.totalMeetingTime, 93.5);
        QCOMPARE(resumed.rawTranscript, QStringLiteral("raw"));
        // An earlier meeting's folder is not the resumed note's.
        QVERIFY(!resumed.recordingFolder);

        contents.currentRecordingURL = QUrl::fromLocalFile("/recordings/Recording_now");
        // The folder is handed on as a plain local path, not as a file URL.
        QCOMPARE(contents.noteContents({}, {}).recordingFolder, QStringLiteral("/recordings/Recording_now"));

        contents.clear();
        // Clearing puts back the placeholder title rather than an empty one.
        QCOMPARE(contents.meetingTitle(), QStringLiteral("Untitled Meeting"));
        QVERIFY(contents.userNotes().isEmpty() && contents.aiSummary().isEmpty());
        QCOMPARE(contents.meetingDuration(), 0.0);
        QVERIFY(!contents.meetingPromptOverride() && !contents.currentRecordingURL);
    }

    void generatedNotesLandInTheMeeting_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kept");
        QTest::newRow("untitled") << QStringLiteral("Untitled Meeting") << QStringLiteral("Budget review");
        // A title of spaces alone counts as no title.
        QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("Budget review");
        QTest::newRow("named by the user") << QStringLiteral("Standup") << QStringLiteral("Standup");
    }

    void generatedNotesLandInTheMeeting() {
        QFETCH(QString, title);
        QFETCH(QString, kept);
        MeetingContents contents;
        contents.meetingTitle = title;
        const auto report = contents.notesReport();
        report.notes(QStringLiteral("# Budget"));
        // The caller asks before giving a title, so one the user typed, such as "Standup",
        // survives.
        if (report.wantsTitle())
            report.title(QStringLiteral("Budget review"));
        QCOMPARE(contents.aiSummary(), QStringLiteral("# Budget"));
        QCOMPARE(contents.meetingTitle(), kept);
    }
};

QTEST_GUILESS_MAIN(tst_MeetingContents)
#include "tst_MeetingContents.moc"
