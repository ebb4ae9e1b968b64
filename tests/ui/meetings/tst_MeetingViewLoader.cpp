/*
 * Opens the page for one meeting id over a real notes file and checks what is visible while the
 * read runs and after it has ended. Each test builds a bed, then a loader on the bed's model and
 * store; the loader is declared later, so it is destroyed first. Loading finishes through the
 * event loop, so a plain QVERIFY after show() looks at the page before the answer, and a QTRY_
 * macro waits for it.
 */
#include "MeetingsListTestbed.h"

#include "ui/meetings/MeetingViewLoader.h"

#include <QLabel>

// The page for a meeting id: spinner, then the meeting screen or "Meeting not found".
class tst_MeetingViewLoader : public QObject {
    Q_OBJECT
private:
    // Goes by visibility, not by existence: isVisible() is false while the label or a parent is
    // hidden, so the loader must be shown before a true answer is possible. With no such label the
    // answer is also false.
    static bool showsNotFound(const MeetingViewLoader& loader) {
        for (auto* label : loader.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Meeting not found"))
                return label->isVisible();
        return false;
    }

private slots:
    void showsTheMeetingAfterTheSpinner() {
        MeetingsListTestbed bed({"Alpha"});
        MeetingViewLoader loader(bed.id("Alpha"), *bed.model, bed.navigationState, bed.store.manager(),
                                 RegisteredMeetingScreens::meetingScreen());
        // The page counts as loading from construction on, before it is first shown.
        QVERIFY(loader.isLoading());
        loader.show();
        QVERIFY(!showsNotFound(loader));
        QTRY_VERIFY(loader.loadedMeeting().has_value());
        QVERIFY(!loader.isLoading());
        QCOMPARE(loader.loadedMeeting()->title, QStringLiteral("Alpha"));
        QVERIFY(loader.meetingView() && loader.meetingView()->isVisible());
    }

    void anUnknownIdIsNotFound() {
        MeetingsListTestbed bed({"Alpha"});
        MeetingViewLoader loader(QUuid::createUuid(), *bed.model, bed.navigationState, bed.store.manager(),
                                 RegisteredMeetingScreens::meetingScreen());
        loader.show();
        QVERIFY(!showsNotFound(loader));
        QTRY_VERIFY(!loader.isLoading());
        QVERIFY(showsNotFound(loader));
        QVERIFY(!loader.meetingView());
    }

    void aFailedReadIsNotFound() {
        MeetingsListTestbed bed({"Alpha"});
        // The id belongs to a stored meeting, so it is the failing read, not an unknown id, that
        // leads to "Meeting not found" here.
        StoreFixtures::execute(bed.store.path(), {"DROP TABLE notes;"});
        MeetingViewLoader loader(bed.id("Alpha"), *bed.model, bed.navigationState, bed.store.manager(),
                                 RegisteredMeetingScreens::meetingScreen());
        loader.show();
        QTRY_VERIFY(!loader.isLoading());
        QVERIFY(showsNotFound(loader));
    }

    void theSessionsNewMeetingShowsBeforeItsRowIsWritten_data() {
        QTest::addColumn<bool>("rowWritten");
        QTest::newRow("row not written yet") << false;
        QTest::newRow("row written meanwhile") << true;
    }
    // The store has not written the meeting's row yet (or refused it): the
    // screen shows the session's meeting at once, never "Meeting not found".
    void theSessionsNewMeetingShowsBeforeItsRowIsWritten() {
        QFETCH(bool, rowWritten);
        MeetingsListTestbed bed({"Alpha"});
        // Exists only in memory: unless rowWritten saves it below, the notes file holds just
        // Alpha, and the title "Standup" can come only from the session.
        Note unwritten = StoreFixtures::makeNote(QStringLiteral("Standup"));
        RecordingViewModel& session = *bed.session;
        session.meetingTitle = unwritten.title;
        session.currentSessionNoteId = unwritten.id;
        session.activeMeetingNoteId = unwritten.id;
        if (rowWritten)
            QVERIFY(bed.store.manager().saveNote(unwritten).ok());
        MeetingViewLoader loader(unwritten.id, *bed.model, bed.navigationState, bed.store.manager(),
                                 RegisteredMeetingScreens::meetingScreen());
        loader.show();
        // A plain QVERIFY on purpose: the meeting must be there as soon as show() returns, without
        // a turn of the event loop.
        QVERIFY(loader.loadedMeeting().has_value());
        QVERIFY(loader.meetingView() && loader.meetingView()->isVisible());
        QCOMPARE(loader.loadedMeeting()->title, QStringLiteral("Standup"));
        // Once the read has ended, possibly without finding a row, the screen must still stand.
        QTRY_VERIFY(!loader.isLoading());
        QVERIFY(!showsNotFound(loader));
        QVERIFY(loader.meetingView()->isVisible());
        session.activeMeetingNoteId = std::nullopt;
        session.currentSessionNoteId = std::nullopt;
    }

    void showingAgainKeepsTheLoadedMeeting() {
        MeetingsListTestbed bed({"Alpha"});
        MeetingViewLoader loader(bed.id("Alpha"), *bed.model, bed.navigationState, bed.store.manager(),
                                 RegisteredMeetingScreens::meetingScreen());
        loader.show();
        QTRY_VERIFY(loader.loadedMeeting().has_value());
        auto* screen = loader.meetingView();
        // Removes the row behind the page's back, so that the read started by the second show()
        // finds nothing to replace the loaded meeting with.
        QVERIFY(bed.store.manager().deleteNote(bed.id("Alpha")).ok());
        loader.hide();
        loader.show();
        QVERIFY(loader.isLoading());
        QVERIFY(screen->isVisible());
        QTRY_VERIFY(!loader.isLoading());
        // The same pointer shows that the screen was kept through the reload, not built anew.
        QCOMPARE(loader.meetingView(), screen);
        QVERIFY(screen->isVisible());
        QCOMPARE(loader.loadedMeeting()->title, QStringLiteral("Alpha"));
    }
};

QTEST_MAIN(tst_MeetingViewLoader)
#include "tst_MeetingViewLoader.moc"
