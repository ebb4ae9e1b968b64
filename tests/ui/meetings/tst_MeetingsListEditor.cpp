/*
 * Tests MeetingsListEditor by itself, with the model, the session and the store real but no
 * widgets. A deletion is asked for with requestDelete(), which holds the ids as pending, and then
 * either carried out by performDelete() or dropped by deleteConfirmationClosed(). A rename takes a
 * copy of the meeting from meeting() and hands it to applyRename(). Results reach the notes file
 * and the model at different times, so most checks on them are QTRY_ macros that look again until
 * they agree.
 */
#include "MeetingsStoreBed.h"

#include "ui/meetings/MeetingsListEditor.h"

#include <QSignalSpy>

// The rules of deleting and renaming from the meetings list, without the alert
// and the sheet: on a real notes file, beside a meeting session over a real
// recording manager. Meetings are named by the letters the test gives them.
class tst_MeetingsListEditor : public QObject {
    Q_OBJECT

    // The editor over every meeting listed, newest first.
    struct Bed : MeetingsStoreBed {
        explicit Bed(const QStringList& names) : MeetingsStoreBed(names) {
            // The editor asks this callback for the listed order, so it follows the model's
            // current rows and not a list taken at construction.
            editor = std::make_unique<MeetingsListEditor>(*model, *session, store.notifier(),
                                                          [this] { return model->visibleMeetingIDs(); });
            // Waits for the model's first load, so that each test starts with all its meetings
            // listed. A failure here returns from the constructor only, and the test still runs
            // on.
            QTRY_COMPARE(model->meetings.value().size(), names.size());
        }
        // The editor refers to the model and the session, so it must go before the base's
        // destructor resets them.
        ~Bed() { editor.reset(); }

        std::unique_ptr<MeetingsListEditor> editor;
    };

private slots:
    void rowActionTargets() {
        Bed bed({"a", "b", "c", "d"});
        bed.model->selectAll();
        // With the last flag set, the click toggles: d leaves the full selection and a, b and c
        // remain.
        bed.model->handleClick(bed.id("d"), false, true, bed.model->visibleMeetingIDs());
        // A selected row of a multi-selection acts for all of it.
        QCOMPARE(bed.editor->actionTargetIDs(bed.id("b")), bed.ids("a b c"));
        QCOMPARE(bed.editor->deleteLabel(bed.id("b")), QStringLiteral("Delete 3 Meetings"));
        // Another row acts for itself alone, whatever is selected.
        QCOMPARE(bed.editor->actionTargetIDs(bed.id("d")), bed.ids("d"));
        QCOMPARE(bed.editor->deleteLabel(bed.id("d")), QStringLiteral("Delete"));
        // With only one meeting selected, the label drops the count, even for the selected row
        // itself.
        bed.model->selectMeeting(bed.id("a"));
        QCOMPARE(bed.editor->deleteLabel(bed.id("a")), QStringLiteral("Delete"));
    }

    void aRequestAsksForTheConfirmationInListedOrder() {
        Bed bed({"a", "b", "c"});
        QSignalSpy asked(bed.editor.get(), &MeetingsListEditor::deleteConfirmationRequested);
        bed.editor->requestDelete({});
        QCOMPARE(asked.size(), 0);
        QVERIFY(!bed.editor->showDeleteConfirmation());
        // The ids go in as an unordered set; the pending list comes out as "a c", in the order
        // listed.
        bed.editor->requestDelete(bed.ids("c a"));
        QCOMPARE(asked.size(), 1);
        QVERIFY(bed.editor->showDeleteConfirmation());
        QCOMPARE(bed.names(bed.editor->pendingDeletionIDs()), QStringLiteral("a c"));
        // Closing only withdraws the question: no meeting has been deleted.
        bed.editor->deleteConfirmationClosed();
        QVERIFY(!bed.editor->showDeleteConfirmation());
        QCOMPARE(bed.storedTitles(), QStringList({"a", "b", "c"}));
    }

    void selectionAfterDeletion_data() {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("selection");
        // The expected row is the one after the last deleted, or the nearest one above if none
        // follows. Deleting b and c leads to d; deleting a and e also leads to d, since nothing
        // follows e.
        QTest::newRow("B and C") << "b c"
                                 << "a d e"
                                 << "{d} d d";
        QTest::newRow("E alone") << "e"
                                 << "a b c d"
                                 << "{d} d d";
        QTest::newRow("A and E") << "a e"
                                 << "b c d"
                                 << "{d} d d";
        QTest::newRow("everything") << "a b c d e"
                                    << ""
                                    << "{} - -";
    }
    void selectionAfterDeletion() {
        QFETCH(QString, deleted);
        QFETCH(QString, remaining);
        QFETCH(QString, selection);
        Bed bed({"a", "b", "c", "d", "e"});
        bed.editor->requestDelete(bed.ids(deleted));
        // Compared as text, so the `deleted` column must name the meetings in listed order.
        QCOMPARE(bed.names(bed.editor->pendingDeletionIDs()), deleted);
        bed.editor->performDelete();
        // The pending ids are gone at once, while the list follows the deletion later and is
        // awaited.
        QVERIFY(bed.editor->pendingDeletionIDs().isEmpty());
        QTRY_COMPARE(bed.names(bed.model->visibleMeetingIDs()), remaining);
        QCOMPARE(bed.selection(), selection);
    }

    // The session's meeting stays while it starts, records or finishes, and the user is told why.
    void theSessionsBusyMeetingIsNotDeleted_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("told");
        // Asked to delete a and b, the editor drops only b from the request: a still goes, and the
        // selection moves to b, the row after it.
        QTest::newRow("recording") << "recording" << QStringList{"b", "c"} << "{b} b b" << true;
        QTest::newRow("starting") << "starting" << QStringList{"b", "c"} << "{b} b b" << true;
        QTest::newRow("waiting for transcription") << "waiting" << QStringList{"b", "c"} << "{b} b b" << true;
        QTest::newRow("generating notes") << "generating" << QStringList{"b", "c"} << "{b} b b" << true;
        // No flag is set here, so b is deleted along with a, although it is still the session's
        // active meeting.
        QTest::newRow("idle") << "idle" << QStringList{"c"} << "{c} c c" << false;
    }
    void theSessionsBusyMeetingIsNotDeleted() {
        QFETCH(QString, state);
        QFETCH(QStringList, stored);
        QFETCH(QString, selection);
        QFETCH(bool, told);
        Bed bed({"a", "b", "c"});
        // Set in all five cases, which shows that it takes one of the busy flags below, and not
        // just this id, to hold a deletion back.
        bed.session->activeMeetingNoteId = bed.id("b");
        if (state == "recording")
            bed.session->isRecording = true;
        else if (state == "starting")
            bed.session->isStartingMeeting = true;
        else if (state == "waiting")
            bed.session->isWaitingForTranscription = true;
        else if (state == "generating")
            bed.session->isGeneratingAISummary = true;
        bed.editor->requestDelete(bed.ids("a b"));
        bed.editor->performDelete();
        QTRY_COMPARE(bed.storedTitles(), stored);
        // The sorted titles can stand for the listed order only because the meetings are named
        // alphabetically from the newest on.
        QTRY_COMPARE(bed.names(bed.model->visibleMeetingIDs()), stored.join(QLatin1Char(' ')));
        QCOMPARE(bed.selection(), selection);
        if (told)
            QCOMPARE(bed.session->userFeedbackMessage.value(),
                     std::optional(QStringLiteral("A meeting that is being recorded can't be deleted.")));
        else
            QVERIFY(!bed.session->userFeedbackMessage.value().has_value());
    }

    void aRenameStoresTheTitleAndEndsTheRename() {
        Bed bed({"a", "b"});
        QSignalSpy changed(bed.editor.get(), &MeetingsListEditor::meetingIDToRenameChanged);
        bed.editor->setMeetingIDToRename(bed.id("a"));
        // The signal comes once when the rename starts and once more when applyRename() clears the
        // id, hence 2 below.
        QCOMPARE(changed.size(), 1);
        const auto note = bed.editor->meeting(bed.id("a"));
        QVERIFY(note);
        QCOMPARE(note->title, QStringLiteral("a"));
        QVERIFY(!bed.editor->meeting(QUuid::createUuid()));
        bed.editor->applyRename(QStringLiteral("Quarterly plan"), *note);
        // The rename is over as soon as applyRename() returns; the stored title and the model's
        // copy are awaited after that.
        QCOMPARE(bed.editor->meetingIDToRename(), std::nullopt);
        QCOMPARE(changed.size(), 2);
        QTRY_COMPARE(bed.storedTitles(), QStringList({"Quarterly plan", "b"}));
        QTRY_COMPARE(bed.editor->meeting(bed.id("a"))->title, QStringLiteral("Quarterly plan"));
    }

    void renamingTheSessionsMeetingRenamesTheSession() {
        Bed bed({"a", "b"});
        bed.session->activeMeetingNoteId = bed.id("b");
        bed.session->meetingTitle = QStringLiteral("b");
        bed.editor->applyRename(QStringLiteral("Renamed while recording"),
                                *bed.editor->meeting(bed.id("b")));
        // Lets posted work run before the session's title is read.
        QCoreApplication::processEvents();
        QCOMPARE(bed.session->meetingTitle.value(), QStringLiteral("Renamed while recording"));
        // Renaming a meeting that is not the session's must leave the session's title alone.
        bed.editor->applyRename(QStringLiteral("Other"), *bed.editor->meeting(bed.id("a")));
        QCoreApplication::processEvents();
        QCOMPARE(bed.session->meetingTitle.value(), QStringLiteral("Renamed while recording"));
        QTRY_COMPARE(bed.storedTitles(), QStringList({"Other", "Renamed while recording"}));
    }

    void renamingADeletedMeetingStaysQuiet() {
        Bed bed({"a", "b"});
        // A copy taken while the meeting exists; after the deletion, meeting() could no longer
        // supply one to rename.
        const Note a = *bed.editor->meeting(bed.id("a"));
        bed.model->deleteMeetings(bed.ids("a"), std::nullopt);
        bed.editor->applyRename(QStringLiteral("Too late"), a);
        QCoreApplication::processEvents();
        bed.store.manager().checkIntegrity(); // the store's queue has run whatever was asked
        QCoreApplication::processEvents();
        QCOMPARE(bed.storedTitles(), QStringList({"b"}));
        QVERIFY(!bed.store.notifier().error.value().has_value());
    }
};

// An application without a GUI is enough, as no widget is made, but the QTRY_ macros and
// processEvents() do need its event loop.
QTEST_GUILESS_MAIN(tst_MeetingsListEditor)
#include "tst_MeetingsListEditor.moc"
