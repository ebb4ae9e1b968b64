/*
 * Calls each announcement of SessionAnnouncements and compares what reaches a bus owned by the
 * test class. One set of observers, registered before the first case, appends every notification
 * to a shared list that is emptied before each case. Meeting status, note creation and resuming
 * must be in that list as soon as the call returns; a transcript change must arrive only on a
 * later turn of the event loop, and not at all once its sender has been destroyed.
 */
#include "session/SessionAnnouncements.h"

#include "platform/NotificationCenter.h"

#include <QTest>
#include <QUuid>

#include <memory>

// What the session posts on a command bus of the test's own.
class tst_SessionAnnouncements : public QObject {
    Q_OBJECT

    NotificationCenter center;
    // Filled once and kept as long as the test object, so the same subscriptions serve all the
    // cases.
    std::vector<Subscription> observers;
    QList<Notification> posted;

private slots:
    void initTestCase() {
        for (const auto* name :
             {"MeetingStatusChanged", "NoteCreated", "PreparingToResumeMeeting", "TranscriptUpdated"})
            observers.push_back(center.addObserver(QString::fromLatin1(name),
                                                   [this](const Notification& n) { posted.append(n); }));
    }
    // Runs before each data row too, so a size of 1 counts the posts of that row alone.
    void init() { posted.clear(); }

    void eachAnnouncementIsPostedAtOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("userInfo");
        // The test function builds its id from the same literal, which is what makes the expected
        // and the posted noteId compare equal.
        const QUuid id = QUuid::fromString(QStringLiteral("{3b0f3e8e-9c59-4d1f-8f0c-2a7a5f0d4e11}"));
        QTest::newRow("started") << "started"
                                 << "MeetingStatusChanged" << QVariantMap{{"isActive", true}};
        QTest::newRow("ended") << "ended"
                               << "MeetingStatusChanged" << QVariantMap{{"isActive", false}};
        QTest::newRow("note created") << "created"
                                      << "NoteCreated" << QVariantMap{{"noteId", id}};
        QTest::newRow("resuming") << "resuming"
                                  << "PreparingToResumeMeeting" << QVariantMap{{"noteId", id}};
    }
    void eachAnnouncementIsPostedAtOnce() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QVariantMap, userInfo);
        SessionAnnouncements announcements(center);
        const QUuid id = QUuid::fromString(QStringLiteral("{3b0f3e8e-9c59-4d1f-8f0c-2a7a5f0d4e11}"));
        if (kind == QLatin1String("started") || kind == QLatin1String("ended"))
            announcements.meetingStatus(kind == QLatin1String("started"));
        else if (kind == QLatin1String("created"))
            announcements.noteCreated(id);
        else
            announcements.preparingToResume(id);
        // Nothing has turned the event loop since the call, so a post that was merely queued would
        // leave the list empty here.
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().name, name);
        QCOMPARE(posted.first().userInfo, userInfo);
    }

    // Screens that redraw on it read the texts the session sets right after.
    void aTranscriptChangeIsPostedOnTheNextTurn() {
        SessionAnnouncements announcements(center);
        announcements.transcriptUpdated();
        QVERIFY(posted.isEmpty());
        QTRY_COMPARE(posted.size(), 1);
        QCOMPARE(posted.first().name, QStringLiteral("TranscriptUpdated"));
        QVERIFY(posted.first().userInfo.isEmpty());
    }

    void aTranscriptChangeDueAfterTheSessionIsGoneIsNotPosted() {
        auto announcements = std::make_unique<SessionAnnouncements>(center);
        announcements->transcriptUpdated();
        // Destroys the sender while its post is still pending.
        announcements.reset();
        // The queue has to be run before the check, or the list would be empty merely because
        // nothing had been delivered yet.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(posted.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SessionAnnouncements)
#include "tst_SessionAnnouncements.moc"
