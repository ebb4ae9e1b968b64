#include "MeetingScreenFixture.h"

#include "store/IsoDate.h"
#include "ui/meeting/MeetingFollower.h"
#include "ui/meeting/MeetingNoteModel.h"

#include <QSignalSpy>

// How a meeting screen's note and tabs follow the session and the meetings
// list, without the screen, on the real session and notes file.
class tst_MeetingFollower : public MeetingScreenTestCase {
    Q_OBJECT
private:
    struct Followed {
        std::unique_ptr<MeetingNoteModel> model;
        std::unique_ptr<MeetingFollower> follower;
    };

    Followed follow(const Note& note) {
        Followed followed;
        followed.model = std::make_unique<MeetingNoteModel>(note, fixture->viewModel, session(),
                                                            fixture->bed.store.notifier(), fixture->timers);
        followed.follower = std::make_unique<MeetingFollower>(*followed.model, session(), fixture->viewModel);
        return followed;
    }

    // The session carries the meeting `id`, and the follower has read it.
    void carry(const Followed& followed, const QUuid& id) {
        QSignalSpy changed(followed.follower.get(), &MeetingFollower::changed);
        session().activeMeetingNoteId = id;
        QTRY_VERIFY(!changed.isEmpty());
    }

private slots:
    // Published values change after their will-change signal: several changes
    // in one turn are read, and shown, once.
    void changesOfOneTurnAreShownOnce() {
        const auto followed = follow(fixture->storeNote(QStringLiteral("Once")));
        QSignalSpy changed(followed.follower.get(), &MeetingFollower::changed);
        session().isRecording = true;
        session().isWaitingForTranscription = true;
        QCOMPARE(changed.count(), 0);
        QTRY_COMPARE(changed.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QVERIFY(followed.follower->phase().recording);
        QVERIFY(followed.follower->phase().waitingForTranscription);
    }

    void theTabsFollowTheSessionRecordingTheMeeting() {
        const Note note = fixture->storeNote(QStringLiteral("Recorded"));
        const auto followed = follow(note);
        QCOMPARE(followed.follower->tabs().selected(), NotesTab::aiSummary);
        QSignalSpy changed(followed.follower.get(), &MeetingFollower::changed);
        session().activeMeetingNoteId = note.id;
        session().isRecording = true;
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(followed.follower->phase().active);
        QCOMPARE(followed.follower->tabs().selected(), NotesTab::myNotes);
    }

    void aNewerStoredCopyIsTaken() {
        const Note note = fixture->storeNote(QStringLiteral("Before"), QStringLiteral("old words"));
        const auto followed = follow(note);
        QSignalSpy changed(followed.follower.get(), &MeetingFollower::changed);
        Note newer = *fixture->stored(note.id);
        newer.title = QStringLiteral("After");
        newer.userNotes = QStringLiteral("new words");
        newer.updatedAt = IsoDate::now().addSecs(5);
        fixture->bed.store.notifier().updateNote(newer);
        fixture->bed.store.notifier().waitForPendingWrites();
        QTRY_COMPARE(followed.model->editedNotes(), QStringLiteral("new words"));
        QCOMPARE(followed.model->editedTitle(), QStringLiteral("After"));
        QVERIFY(changed.count() >= 1);
    }

    // The session saved the meeting while it carried it: the screen's save,
    // pending from before, is dropped and not made once the session lets go.
    void aPendingSaveEndsWhenTheSessionTakesOver() {
        fixture->timers = fixture->clock.timers();
        const Note note = fixture->storeNote(QStringLiteral("Carried"), QStringLiteral("stored words"));
        const auto followed = follow(note);
        followed.model->setEditedNotes(QStringLiteral("draft"));
        followed.model->scheduleSave();
        carry(followed, note.id);
        carry(followed, QUuid::createUuid());
        fixture->clock.advance(MeetingNoteModel::saveDelay * 2);
        QCoreApplication::processEvents();
        fixture->bed.store.notifier().waitForPendingWrites();
        QCOMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("stored words"));
    }

    // What the session stored while it carried the meeting is shown once it no
    // longer does, even when the copy is not newer.
    void aMeetingNoLongerCarriedTakesItsStoredNoteAgain() {
        const Note note = fixture->storeNote(QStringLiteral("Carried"), QStringLiteral("stored words"));
        const auto followed = follow(note);
        carry(followed, note.id);
        Note saved = *fixture->stored(note.id);
        saved.userNotes = QStringLiteral("session words");
        fixture->bed.store.notifier().updateNote(saved);
        fixture->bed.store.notifier().waitForPendingWrites();
        QTRY_COMPARE(followed.model->currentNote().userNotes, QStringLiteral("session words"));
        carry(followed, QUuid::createUuid());
        QCOMPARE(followed.model->editedNotes(), QStringLiteral("session words"));
    }
};

QTEST_MAIN(tst_MeetingFollower)
#include "tst_MeetingFollower.moc"
