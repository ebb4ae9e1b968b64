/*
 * Drives the delete alert and the rename sheet of a real list window and checks the texts, the
 * rows shown and what the notes file holds afterwards. A deletion goes in two steps,
 * requestDelete() to ask and performDelete() to carry it out; a rename starts with
 * setMeetingIDToRename(), which puts up the sheet, and ends with the sheet's save(). The list
 * catches up with the store through the event loop, so the rows are awaited with QTRY_ macros.
 * Meetings keep their first names as keys to their ids, even after a rename.
 */
#include "MeetingsListTestbed.h"

#include "ui/meetings/DeleteConfirmationAlert.h"
#include "ui/components/Toast.h"
#include "ui/meetings/RenameMeetingView.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

// Deleting and renaming from the meetings list, on a real notes file.
class tst_MeetingsListEditing : public QObject {
    Q_OBJECT
private:
    // Goes the way a user's rename does: opens the sheet for the meeting, types the title, saves,
    // and lets the posted work run. A QVERIFY that fails in here returns from this helper only;
    // the calling test goes on.
    static void rename(MeetingsListTestbed& bed, const QString& meeting, const QString& title) {
        bed.list().setMeetingIDToRename(bed.id(meeting));
        auto* sheet = qobject_cast<RenameMeetingView*>(bed.list().renameSheet());
        QVERIFY(sheet);
        sheet->setNewTitle(title);
        sheet->save();
        MeetingsListTestbed::settle();
    }

private slots:
    // One meeting gets the singular text without a number; from two on, the count appears in both
    // the title and the message.
    void confirmationTexts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << "Delete Meeting"
                             << "Are you sure you want to delete this meeting? This action cannot be undone.";
        QTest::newRow("two") << 2 << "Delete 2 Meetings"
                             << "Are you sure you want to delete these 2 meetings? This action cannot be undone.";
    }
    void confirmationTexts() {
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(QString, message);
        DeleteConfirmationAlert alert(count);
        QCOMPARE(alert.text(), title);
        QCOMPARE(alert.windowTitle(), title);
        QCOMPARE(alert.informativeText(), message);
    }

    void theAlertShowsTheTextsAndTheButtons() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        bed.list().requestDelete(bed.ids("a b"));
        auto* alert = qobject_cast<QMessageBox*>(bed.list().deleteAlert());
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Delete 2 Meetings"));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("Are you sure you want to delete these 2 meetings? This action cannot be undone."));
        QStringList buttons;
        for (auto* button : alert->buttons()) {
            buttons.append(button->text());
            // Delete, which Return confirms, is drawn as the default.
            QCOMPARE(qobject_cast<QPushButton*>(button)->isDefault(), button->text() == QStringLiteral("Delete"));
        }
        // The size and the two contains() together allow exactly these buttons, without fixing the
        // order in which they are returned.
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.contains(QStringLiteral("Cancel")) && buttons.contains(QStringLiteral("Delete")));
        // Escape must end in Cancel, so that leaving the alert by key deletes nothing.
        QCOMPARE(alert->escapeButton()->property("text").toString(), QStringLiteral("Cancel"));
    }

    void anEmptyRequestShowsNoAlert() {
        MeetingsListTestbed bed({"a"});
        bed.show();
        // An empty set must stop before the question: no confirmation is pending and no alert is
        // built.
        bed.list().requestDelete({});
        QVERIFY(!bed.list().showDeleteConfirmation());
        QVERIFY(!bed.list().deleteAlert());
    }

    void searchHitsFollowDeletesAndRenames() {
        MeetingsListTestbed bed({"Budget a", "Budget b", "Team"});
        bed.show();
        bed.model->search(QStringLiteral("budget"));
        QTRY_COMPARE(bed.names(bed.list().listedMeetingIDs()), QStringLiteral("Budget a Budget b"));
        bed.list().requestDelete({bed.id("Budget a")});
        // Called directly, in place of pressing Delete in the alert.
        bed.list().performDelete();
        QTRY_COMPARE(bed.names(bed.list().listedMeetingIDs()), QStringLiteral("Budget b"));
        // The deleted hit hands the selection to the remaining one: "{Budget b} Budget b Budget b"
        // is the selection, then the primary, then the anchor.
        QCOMPARE(bed.selection(), QStringLiteral("{Budget b} Budget b Budget b"));
        rename(bed, "Budget b", QStringLiteral("Budget review"));
        const auto& rows = bed.rows().rows();
        // The row is still looked up as "Budget b", since the bed ties that name to the id for
        // good; only the displayed text has changed. "Budget review" still matches the search, so
        // the row stays listed.
        QTRY_COMPARE(rows.index(rows.rowOf(bed.id("Budget b"))).data().toString(), QStringLiteral("Budget review"));
        QCOMPARE(bed.model->searchQuery.value(), QStringLiteral("budget"));
    }

    void theBarDeletesTheSelection() {
        MeetingsListTestbed bed({"a", "b", "c"});
        bed.show();
        // The plain click selects c alone; the second click, with the last flag set, adds a and
        // leaves out b, which lies between them.
        bed.model->handleClick(bed.id("c"), false, false, bed.list().listedMeetingIDs());
        bed.model->handleClick(bed.id("a"), false, true, bed.list().listedMeetingIDs());
        MeetingsListTestbed::settle();
        auto* bar = bed.list().findChild<QWidget*>(QStringLiteral("multiSelectionBar"));
        QVERIFY(bar->isVisible());
        for (auto* button : bar->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Delete"))
                button->click();
        // The button only asks: both meetings are pending, in listed order although c was clicked
        // first.
        QCOMPARE(bed.names(bed.list().pendingDeletionIDs()), QStringLiteral("a c"));
    }

    void renameStoresTheTrimmedTitle() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        rename(bed, "a", QStringLiteral("  Quarterly plan  "));
        QVERIFY(!bed.list().renameSheet());
        QVERIFY(!bed.list().meetingIDToRename());
        // Sorting compares character codes, so the capital Q comes before b.
        QCOMPARE(bed.storedTitles(), QStringList({"Quarterly plan", "b"}));
        // The list's copy carries no transcript; the renamed row keeps its own.
        const auto stored = bed.store.manager().loadNotes().value();
        // Transcripts were made from the first names, so the renamed meeting must still say
        // "transcript of a".
        for (const auto& note : stored)
            QCOMPARE(note.rawTranscript, note.title == QStringLiteral("b") ? QStringLiteral("transcript of b")
                                                                           : QStringLiteral("transcript of a"));
        QTRY_COMPARE(bed.rows().rows().index(bed.rows().rows().rowOf(bed.id("a"))).data().toString(),
                     QStringLiteral("Quarterly plan"));
    }

    void aFailedRenameIsShown() {
        MeetingsListTestbed bed({"a"});
        bed.show();
        // The trigger aborts each UPDATE on the table, while reading still works. It is created
        // after the first load, so the rename is what runs into it.
        StoreFixtures::execute(bed.store.path(),
                               {"CREATE TRIGGER refuse BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'disk "
                                "is full'); END;"});
        rename(bed, "a", QStringLiteral("Never stored"));
        QTRY_VERIFY(bed.store.notifier().error.value().has_value());
        // Told in the user's words; SQLite's own are for the log.
        QCOMPARE(bed.model->errorMessage.value(),
                 std::optional(QStringLiteral("Your meetings could not be read or changed. Try again; if it keeps "
                                              "failing, restart BrindleQuorum.")));
        auto* toast = bed.list().findChild<Toast*>();
        QVERIFY(toast->isPresented());
        QCOMPARE(bed.storedTitles(), QStringList({"a"}));
    }

    void renamingADeletedMeetingStaysQuiet() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        bed.list().setMeetingIDToRename(bed.id("a"));
        auto* sheet = qobject_cast<RenameMeetingView*>(bed.list().renameSheet());
        // Goes straight to the model, past the alert, while the sheet is still open. The test
        // turns no event loop before save(), so the sheet has had no chance to close on that
        // account.
        bed.model->deleteMeetings(bed.ids("a"), std::nullopt);
        sheet->setNewTitle(QStringLiteral("Too late"));
        sheet->save();
        MeetingsListTestbed::settle();
        // The late save must not bring the meeting back as a new row, nor be reported as an error.
        QCOMPARE(bed.storedTitles(), QStringList({"b"}));
        QVERIFY(!bed.store.notifier().error.value().has_value());
        QVERIFY(!bed.list().findChild<Toast*>()->isPresented());
    }

    void aMissingMeetingClosesTheSheet() {
        MeetingsListTestbed bed({"a"});
        bed.show();
        bed.list().setMeetingIDToRename(QUuid::createUuid());
        auto* sheet = bed.list().renameSheet();
        QVERIFY(sheet);
        // For an id without a meeting, renameSheet() is a different widget that shows just a
        // message; this is why the other tests cast before they type a title.
        QVERIFY(!qobject_cast<RenameMeetingView*>(sheet));
        QCOMPARE(sheet->findChild<QLabel*>()->text(), QStringLiteral("Unable to load meeting details"));
        // Nobody closes this sheet: it goes by itself, and the pending rename is cleared with it.
        QTRY_VERIFY(!bed.list().meetingIDToRename());
        QVERIFY(!bed.list().renameSheet());
    }
};

QTEST_MAIN(tst_MeetingsListEditing)
#include "tst_MeetingsListEditing.moc"
