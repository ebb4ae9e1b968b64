/*
 * Table-driven checks of the rules that decide, from plain flags and note ids, whether a session
 * is held, which meeting it belongs to, whether a meeting may be resumed, and whether a failed
 * start left an empty note. Inputs are built by hand from each row, so no recording manager, sound
 * server or store takes part. The rows share no changing state and can run in any order.
 */
#include "session/MeetingStartRules.h"

#include <QTest>

// Test table cells are stored as meta types, so the verdict enum is declared as one for addColumn
// and QFETCH. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(MeetingStartRules::Resume)

namespace {

// Three different ids, so a rule that picks the wrong one of a session's two ids fails the
// comparison.
const QUuid meeting = QUuid::fromString(QStringLiteral("{6f1d1c2e-8f39-4bb8-9d55-4f3f4f0f0a01}"));
const QUuid other = QUuid::fromString(QStringLiteral("{6f1d1c2e-8f39-4bb8-9d55-4f3f4f0f0a02}"));
const QUuid setUp = QUuid::fromString(QStringLiteral("{6f1d1c2e-8f39-4bb8-9d55-4f3f4f0f0a03}"));

using Id = std::optional<QUuid>;

} // namespace

// Qt Test pairs each slot with the one of the same name plus "_data" and runs it once per row;
// renaming only one of them breaks the pair.
class tst_MeetingStartRules : public QObject {
    Q_OBJECT
private slots:
    void heldSession_data() {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("starting");
        QTest::addColumn<Id>("active");
        QTest::addColumn<Id>("sessionNote");
        QTest::addColumn<bool>("held");
        QTest::addColumn<Id>("opened");
        QTest::newRow("idle") << false << false << Id() << Id() << false << Id();
        // A session note alone does not hold the session, yet its id is still returned, so an id
        // from heldMeeting is no proof that isHeld is true.
        QTest::newRow("idle after a saved meeting")
            << false << false << Id() << Id(setUp) << false << Id(setUp);
        QTest::newRow("recording") << true << false << Id(meeting) << Id(meeting) << true << Id(meeting);
        QTest::newRow("starting, note set up") << false << true << Id() << Id(setUp) << true << Id(setUp);
        // Neither flag is set, but the active id alone holds the session, and it wins over the
        // differing session note.
        QTest::newRow("finishing or save failed")
            << false << false << Id(meeting) << Id(setUp) << true << Id(meeting);
        // The reverse case: held with no id to open, so an empty id does not mean the session is
        // free.
        QTest::newRow("recording outside a meeting") << true << false << Id() << Id() << true << Id();
    }
    void heldSession() {
        QFETCH(bool, recording);
        QFETCH(bool, starting);
        QFETCH(Id, active);
        QFETCH(Id, sessionNote);
        QFETCH(bool, held);
        QFETCH(Id, opened);
        const MeetingStartRules::Session session{recording, starting, active, sessionNote};
        QCOMPARE(MeetingStartRules::isHeld(session), held);
        QCOMPARE(MeetingStartRules::heldMeeting(session), opened);
    }

    void resume_data() {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("starting");
        QTest::addColumn<Id>("active");
        QTest::addColumn<MeetingStartRules::Resume>("verdict");
        using R = MeetingStartRules::Resume;
        QTest::newRow("idle") << false << false << Id() << R::allowed;
        // A matching active id gives alreadyActive whether or not it still records, as the next
        // row shows.
        QTest::newRow("the running meeting itself") << true << false << Id(meeting) << R::alreadyActive;
        QTest::newRow("the finishing meeting itself") << false << false << Id(meeting) << R::alreadyActive;
        QTest::newRow("another running") << true << false << Id(other) << R::refused;
        QTest::newRow("another finishing") << false << false << Id(other) << R::refused;
        // No active id exists yet, so the starting flag alone has to cause the refusal.
        QTest::newRow("another starting") << false << true << Id() << R::refused;
    }
    void resume() {
        QFETCH(bool, recording);
        QFETCH(bool, starting);
        QFETCH(Id, active);
        QFETCH(MeetingStartRules::Resume, verdict);
        // Every row carries setUp as the session note, including the allowed one: a note left from
        // earlier must not block a resume.
        QCOMPARE(MeetingStartRules::resume({recording, starting, active, setUp}, meeting), verdict);
    }

    void theRefusalSaysWhatToDo() {
        QCOMPARE(MeetingStartRules::anotherMeetingText(),
                 QStringLiteral(
                     "Another meeting is already active. Open it before resuming a different meeting."));
    }

    // After the two empty cases, each row changes one input of the first row, so each condition is
    // proved on its own.
    void leftover_data() {
        QTest::addColumn<bool>("createdNote");
        QTest::addColumn<bool>("hasResults");
        QTest::addColumn<bool>("hasFolder");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("empty");
        QTest::newRow("nothing in the new note") << true << false << false << ""
                                                 << ""
                                                 << "" << true;
        QTest::newRow("only blanks") << true << false << false << " \n"
                                     << "\t"
                                     << "  " << true;
        // Without a note created by the start the answer is false, even though all contents are
        // empty.
        QTest::newRow("no note was made") << false << false << false << ""
                                          << ""
                                          << "" << false;
        QTest::newRow("results") << true << true << false << ""
                                 << ""
                                 << "" << false;
        QTest::newRow("a recording folder") << true << false << true << ""
                                            << ""
                                            << "" << false;
        QTest::newRow("a transcript") << true << false << false << "Hello"
                                      << ""
                                      << "" << false;
        QTest::newRow("AI notes") << true << false << false << ""
                                  << "# Notes"
                                  << "" << false;
        QTest::newRow("typed notes") << true << false << false << ""
                                     << ""
                                     << "agenda" << false;
    }
    // Only a note holding nothing is deleted after a failed start.
    void leftover() {
        QFETCH(bool, createdNote);
        QFETCH(bool, hasResults);
        QFETCH(bool, hasFolder);
        QFETCH(QString, transcript);
        QFETCH(QString, summary);
        QFETCH(QString, notes);
        QFETCH(bool, empty);
        // The fields are filled by position, and neighbours share a type, so reordering them in
        // the struct could still compile while testing the wrong inputs.
        QCOMPARE(MeetingStartRules::isEmpty({createdNote, hasResults, hasFolder, transcript, summary, notes}),
                 empty);
    }
};

// No application object is created, so cases added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(tst_MeetingStartRules)
#include "tst_MeetingStartRules.moc"
