#include "ShellTestbed.h"

#include "store/HeldStoreQueue.h"
#include "store/OpenProblem.h"
#include "support/RegisteredMeetingScreens.h"
#include "ui/components/Toast.h"
#include "ui/meeting/MeetingView.h"
#include "ui/meetings/MeetingRowsView.h"
#include "ui/meetings/MeetingsListView.h"
#include "ui/shell/MeetingsView.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

using Kind = NavigationState::PendingMeetingAction::Kind;
using Tab = Sidebar::NavigationItem;

// The Meetings tab host: the meeting above the list, Back and Forward, the
// pending meeting commands carried out against a real session, the focus
// request after opening, and the feedback toast.
class tst_MeetingsView : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ShellTestbed> m_bed;
    std::unique_ptr<NavigationState> m_navigation;
    std::unique_ptr<MeetingsViewModel> m_list;
    Published<bool> m_showRecordingError{false};
    std::unique_ptr<QWidget> m_window;
    MeetingsView* m_view = nullptr;
    QLineEdit* m_field = nullptr;
    QTextEdit* m_editor = nullptr;

    RecordingViewModel& session() { return m_bed->session(); }

    void queue(Kind kind) { m_navigation->queuePendingMeetingAction(kind); }
    void waitForTheAction() {
        QTRY_VERIFY_WITH_TIMEOUT(!m_navigation->pendingMeetingAction(), 20000);
    }
    // As the meetings list opens a meeting: it posts, then pushes the id.
    void openFromTheList(const QUuid& id) {
        NotificationCenter::defaultCenter().post(CommandNames::MeetingOpened, {{CommandNames::objectKey, id}});
        m_view->navigation().meetingNavigationPath = QList<QUuid>{id};
        QCoreApplication::processEvents();
    }
    void openActiveNotes(const QUuid& id) {
        session().activeMeetingNoteId = id;
        queue(Kind::openActiveMeetingNotes);
        waitForTheAction();
        session().activeMeetingNoteId = std::nullopt;
    }
    // Lets the work that commands and keys post to the tab run, and what that posts in turn.
    static void settle() {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }
    void pressCtrl(Qt::Key key, Qt::KeyboardModifiers extra = {}) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(), key,
                        Qt::ControlModifier | extra);
        QCoreApplication::processEvents();
    }
    std::optional<QUuid> shown() const {
        return m_view->destination() && m_view->destination()->isVisible()
                   ? std::optional(m_view->navigation().meetingNavigationPath().last())
                   : std::nullopt;
    }

private slots:
    void initTestCase() { m_bed = std::make_unique<ShellTestbed>(); }

    void init() {
        m_navigation = std::make_unique<NavigationState>();
        m_list = std::make_unique<MeetingsViewModel>(m_bed->meeting.store.notifier());
        m_showRecordingError = false;
        m_window = std::make_unique<QWidget>();
        m_view = new MeetingsView({.recordingManager = *m_bed->meeting.manager,
                                   .showRecordingError = m_showRecordingError,
                                   .viewModel = *m_list,
                                   .navigationState = *m_navigation,
                                   .list = RegisteredMeetingScreens::meetingsList()},
                                  m_window.get());
        m_field = new QLineEdit(m_window.get());
        m_editor = new QTextEdit(m_window.get());
        auto* layout = new QVBoxLayout(m_window.get());
        layout->addWidget(m_view, 1);
        layout->addWidget(m_field);
        layout->addWidget(m_editor);
        m_window->resize(900, 700);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // No text field has the keyboard unless a test gives it one.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    }

    void cleanup() {
        m_bed->finishAnyMeeting();
        m_window.reset();
        m_list.reset();
        m_navigation.reset();
    }

    void backAndForwardMoveBetweenTheListAndTheLastMeeting() {
        const QUuid id = QUuid::createUuid();
        // Back and Forward on the list alone have nothing to go to.
        pressCtrl(Qt::Key_Left);
        pressCtrl(Qt::Key_Right);
        settle();
        QCOMPARE(shown(), std::nullopt);
        openFromTheList(id);
        settle();
        QCOMPARE(shown(), std::optional(id));
        pressCtrl(Qt::Key_Left);
        QTRY_COMPARE(shown(), std::nullopt);
        QVERIFY(!m_view->navigation().isMeetingDetailPresented());
        pressCtrl(Qt::Key_Right);
        QTRY_COMPARE(shown(), std::optional(id));
        QVERIFY(m_view->navigation().isMeetingDetailPresented());
        // Nothing more to go forward to.
        pressCtrl(Qt::Key_Right);
        settle();
        QCOMPARE(shown(), std::optional(id));
        QVERIFY(m_view->forwardMeetingHistory().isEmpty());
        // Forward again from the list finds only that meeting.
        pressCtrl(Qt::Key_Left);
        QTRY_COMPARE(shown(), std::nullopt);
        pressCtrl(Qt::Key_Right);
        QTRY_COMPARE(shown(), std::optional(id));
    }

    void theGoMenusCommandsDoTheSame() {
        const QUuid id = QUuid::createUuid();
        openFromTheList(id);
        NotificationCenter::defaultCenter().post(CommandNames::GoBackCommand);
        QTRY_COMPARE(shown(), std::nullopt);
        NotificationCenter::defaultCenter().post(CommandNames::GoForwardCommand);
        QTRY_COMPARE(shown(), std::optional(id));
    }

    void otherModifiersAndTextFocusLeaveTheKeysAlone_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus");
        QTest::newRow("shift") << int(Qt::ShiftModifier) << QString();
        QTest::newRow("alt") << int(Qt::AltModifier) << QString();
        QTest::newRow("meta") << int(Qt::MetaModifier) << QString();
        QTest::newRow("line edit") << 0 << QStringLiteral("field");
        QTest::newRow("text editor") << 0 << QStringLiteral("editor");
    }
    void otherModifiersAndTextFocusLeaveTheKeysAlone() {
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        CommandSpy spy({CommandNames::GoBackCommand, CommandNames::GoForwardCommand});
        const QUuid id = QUuid::createUuid();
        openFromTheList(id);
        if (focus == QStringLiteral("field")) {
            m_field->setText(QStringLiteral("two words"));
            m_field->setFocus();
            m_field->setCursorPosition(9);
        } else if (focus == QStringLiteral("editor")) {
            m_editor->setPlainText(QStringLiteral("two words"));
            m_editor->setFocus();
            m_editor->moveCursor(QTextCursor::End);
        }
        pressCtrl(Qt::Key_Left, Qt::KeyboardModifiers(modifiers));
        settle();
        QCOMPARE(shown(), std::optional(id));
        QVERIFY(spy.posted.isEmpty());
        // In a text field the key moved the cursor a word back instead.
        if (focus == QStringLiteral("field"))
            QCOMPARE(m_field->cursorPosition(), 4);
        if (focus == QStringLiteral("editor"))
            QCOMPARE(m_editor->textCursor().position(), 4);
    }

    // Back with the Go menu's command (Ctrl+[) or the meeting's own arrow:
    // the list has the keyboard again, on the row of the meeting just left.
    void backGivesTheListTheKeyboardOnTheMeetingsRow_data() {
        QTest::addColumn<bool>("byArrow");
        QTest::newRow("Go > Back") << false;
        QTest::newRow("the back arrow") << true;
    }
    void backGivesTheListTheKeyboardOnTheMeetingsRow() {
        QFETCH(bool, byArrow);
        QList<QUuid> ids;
        for (const QString title : {"Design review", "Budget sync"}) {
            Note note;
            note.title = title;
            m_bed->meeting.store.notifier().saveNote(note, true);
            ids.append(note.id);
        }
        MeetingsListView& list = *m_view->list();
        QTRY_VERIFY(list.listedMeetingIDs().contains(ids.last()));
        list.openMeeting(ids.last());
        MeetingView* meeting = nullptr;
        QTRY_VERIFY((meeting = m_view->findChild<MeetingView*>()) && meeting->isVisible());
        // The keyboard on a control of the meeting's screen, which goes with the screen.
        const auto controls = meeting->findChildren<QWidget*>();
        const auto control = std::find_if(controls.begin(), controls.end(), [](QWidget* widget) {
            return widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus);
        });
        QVERIFY(control != controls.end());
        (*control)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(meeting->isAncestorOf(QApplication::focusWidget()));
        if (byArrow)
            QTest::mouseClick(&meeting->backButton(), Qt::LeftButton);
        else
            NotificationCenter::defaultCenter().post(CommandNames::GoBackCommand);
        QTRY_COMPARE(shown(), std::nullopt);
        QTRY_VERIFY(qobject_cast<MeetingRowsView*>(QApplication::focusWidget()));
        QCOMPARE(list.focusedTarget(), std::optional(MeetingsListView::FocusTarget::meetingsList));
        QCOMPARE(m_list->selectedMeetingIDs(), QSet<QUuid>{ids.last()});
    }

    void openingAnotherMeetingEmptiesTheForwardHistory() {
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        openFromTheList(first);
        settle();
        pressCtrl(Qt::Key_Left);
        QTRY_COMPARE(shown(), std::nullopt);
        openFromTheList(second);
        settle();
        QCOMPARE(shown(), std::optional(second));
        // The first meeting no longer lies ahead.
        QVERIFY(m_view->forwardMeetingHistory().isEmpty());
        // A "MeetingOpened" without an id changes nothing.
        NotificationCenter::defaultCenter().post(CommandNames::MeetingOpened, {{CommandNames::objectKey, 7}});
        settle();
        QCOMPARE(m_view->currentMeetingID(), std::optional(second));
        // Back and Forward lead to the second meeting only; the first is no longer ahead.
        pressCtrl(Qt::Key_Left);
        QTRY_COMPARE(shown(), std::nullopt);
        pressCtrl(Qt::Key_Right);
        QTRY_COMPARE(shown(), std::optional(second));
        pressCtrl(Qt::Key_Right);
        settle();
        QCOMPARE(shown(), std::optional(second));
    }

    void aStartOpensTheNewMeetingThenRecordsAndAStopFinishesIt() {
        CommandSpy spy({CommandNames::MeetingOpened, CommandNames::FocusActiveMeetingNotes});
        const auto notesBefore = m_bed->meeting.storedNotes().size();
        m_list->search(QStringLiteral("budget"));
        queue(Kind::startRecording);
        waitForTheAction();
        QVERIFY(session().isRecording());
        const auto id = session().activeMeetingNoteId();
        QVERIFY(id);
        QCOMPARE(shown(), id);
        QCOMPARE(m_navigation->presentedMeetingID(), id);
        QCOMPARE(m_list->searchQuery(), QString());
        // Selected in the list once its row, written after the start, is listed.
        QTRY_COMPARE(m_list->primarySelectedMeetingID(), id);
        // The notes get the focus 0.2 s after the meeting opened, for the same meeting.
        QTRY_COMPARE(spy.names(), QStringList({CommandNames::MeetingOpened, CommandNames::FocusActiveMeetingNotes}));
        for (const auto& posted : spy.posted)
            QCOMPARE(posted.userInfo.value(CommandNames::objectKey).toUuid(), *id);
        // There, a screen reader names the control the keyboard is on.
        const auto focusName = [] {
            QWidget* focus = QApplication::focusWidget();
            return focus ? QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name) : QString();
        };
        QTRY_COMPARE(focusName(), QStringLiteral("My Notes"));

        // A second start while the meeting is active only brings its notes forward.
        m_navigation->selectedSidebarItem = Tab::settings;
        queue(Kind::startRecording);
        waitForTheAction();
        QCOMPARE(session().activeMeetingNoteId(), id);
        QCOMPARE(m_bed->meeting.storedNotes().size(), notesBefore + 1);

        queue(Kind::stopRecording);
        waitForTheAction();
        QVERIFY(!session().isRecording());
        QVERIFY(m_bed->meeting.storedNote(*id)->totalMeetingTime > 0);
        QTRY_COMPARE(m_list->meetings().size(), notesBefore + 1);
    }

    void aStartThatCannotRecordClosesTheMeetingAgain() {
        m_bed->meeting.microphoneDevice.present = false;
        queue(Kind::startRecording);
        waitForTheAction();
        m_bed->meeting.microphoneDevice.present = true;
        QVERIFY(!session().isRecording());
        QCOMPARE(shown(), std::nullopt);
        QVERIFY(m_view->navigation().meetingNavigationPath().isEmpty());
        QVERIFY(!m_view->navigation().isMeetingDetailPresented());
        QCOMPARE(m_view->currentMeetingID(), std::nullopt);
        QCOMPARE(m_navigation->presentedMeetingID(), std::nullopt);
        QVERIFY(m_view->forwardMeetingHistory().isEmpty());
        QCOMPARE(m_showRecordingError(), m_bed->meeting.manager->error().has_value());
    }

    // A long check of the notes file holds the store: the meeting opens with
    // its notes editor and records before its row is written.
    void aStartWhileTheStoreIsBusyRecordsAtOnce() {
        std::optional<QUuid> id;
        {
            HeldStoreQueue busy(m_bed->meeting.store.manager());
            queue(Kind::startRecording);
            waitForTheAction();
            QVERIFY(session().isRecording());
            id = session().activeMeetingNoteId();
            QVERIFY(id);
            QCOMPARE(shown(), id);
            auto* screen = m_view->destination()->findChild<MeetingView*>();
            QVERIFY(screen && screen->isVisible());
            QVERIFY(m_bed->meeting.store.notifier().hasPendingWrites());
        }
        queue(Kind::stopRecording);
        waitForTheAction();
        QVERIFY(m_bed->meeting.storedNote(*id));
        // The meeting comes into the list once its row is written, and is selected there.
        QTRY_COMPARE(m_list->primarySelectedMeetingID(), id);
        session().resetSession();
    }

    // Nothing records on a store that can't keep the meeting, and the tab says why.
    void aStartOnAStoreThatCannotKeepMeetingsIsRefused() {
        auto& openProblem = m_bed->meeting.store.notifier().openProblem;
        openProblem = OpenProblem::damaged(m_bed->meeting.store.path());
        queue(Kind::startRecording);
        waitForTheAction();
        const QString told = m_view->toast()->message();
        openProblem = std::nullopt;
        QVERIFY(!session().isRecording());
        QVERIFY(!session().activeMeetingNoteId());
        QCOMPARE(shown(), std::nullopt);
        QVERIFY(m_view->toast()->isPresented());
        QVERIFY2(told.startsWith(QStringLiteral("Recording did not start")) && told.contains(QStringLiteral("damaged")),
                 qPrintable(told));
        m_view->toast()->dismiss();
    }

    // The list's message about the store and the session's message are both
    // readable: the later rests above the earlier, and moves down when it goes.
    void theListsAndTheSessionsMessagesNeverOverlap() {
        auto* listToast = m_view->list()->findChild<Toast*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(listToast);
        m_bed->meeting.store.notifier().error = Error{QStringLiteral("SQLiteManager"), 1,
                                                      QStringLiteral("SQLite error during deleting note: gone")};
        session().userFeedbackMessage = QStringLiteral("The meeting could not be started.");
        QVERIFY(listToast->isPresented() && m_view->toast()->isPresented());
        const auto inWindow = [this](const Toast* toast) {
            return QRect(toast->parentWidget()->mapTo(m_window.get(), toast->pos()), toast->size());
        };
        const int bottom = m_view->mapTo(m_window.get(), QPoint(0, m_view->height() - 16)).y();
        QTRY_COMPARE(inWindow(listToast).bottom() + 1, bottom);
        QTRY_VERIFY(inWindow(m_view->toast()).bottom() < inWindow(listToast).top());
        QVERIFY(listToast->message().contains(QStringLiteral("restart BrindleQuorum")));
        listToast->dismiss();
        QTRY_COMPARE(inWindow(m_view->toast()).bottom() + 1, bottom);
        m_view->toast()->dismiss();
        m_bed->meeting.store.notifier().error = std::nullopt;
    }

    void stopAndOpenWithNothingToActOnOnlyClear_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("stop") << Kind::stopRecording;
        QTest::newRow("open notes") << Kind::openActiveMeetingNotes;
    }
    void stopAndOpenWithNothingToActOnOnlyClear() {
        QFETCH(Kind, kind);
        queue(kind);
        waitForTheAction();
        QCOMPARE(shown(), std::nullopt);
        QVERIFY(!session().isRecording());
    }

    void openNotesFallsBackToTheCurrentSessionNote() {
        const QUuid id = QUuid::createUuid();
        session().currentSessionNoteId = id;
        m_navigation->selectedSidebarItem = Tab::settings;
        queue(Kind::openActiveMeetingNotes);
        waitForTheAction();
        session().currentSessionNoteId = std::nullopt;
        QCOMPARE(shown(), std::optional(id));
        QCOMPARE(m_navigation->selectedSidebarItem(), Tab::meetings);
    }

    void anActionStoredBeforeTheTabAppearsIsCarriedOutWhenItDoes() {
        const QUuid id = QUuid::createUuid();
        m_view->hide();
        session().activeMeetingNoteId = id;
        queue(Kind::openActiveMeetingNotes);
        settle();
        QVERIFY(m_navigation->pendingMeetingAction());
        m_view->show();
        waitForTheAction();
        session().activeMeetingNoteId = std::nullopt;
        QCOMPARE(shown(), std::optional(id));
    }

    void leavingAndComingBackListensOnceAgain() {
        const QUuid id = QUuid::createUuid();
        openFromTheList(id);
        for (int round = 0; round < 2; ++round) {
            m_view->hide();
            m_view->show();
        }
        CommandSpy spy({CommandNames::GoBackCommand});
        pressCtrl(Qt::Key_Left);
        QTRY_COMPARE(shown(), std::nullopt);
        QCOMPARE(spy.posted.size(), 1);
        // While hidden it does not listen at all: back on screen, the list still
        // shows and Forward still leads to the meeting.
        m_view->hide();
        NotificationCenter::defaultCenter().post(CommandNames::GoForwardCommand);
        settle();
        m_view->show();
        settle();
        QCOMPARE(shown(), std::nullopt);
        // Hiding the tab handed the list's keyboard on to the text field beside it.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        pressCtrl(Qt::Key_Right);
        QTRY_COMPARE(shown(), std::optional(id));
    }

    void feedbackMessagesShowAsAToast() {
        session().userFeedbackMessage = QStringLiteral("Failed to save the meeting.");
        QVERIFY(m_view->toast()->isPresented());
        QCOMPARE(m_view->toast()->message(), QStringLiteral("Failed to save the meeting."));
        // Taken from the session, so the same text shows again next time.
        QTRY_COMPARE(session().userFeedbackMessage(), std::nullopt);
        m_view->toast()->dismiss();
        session().userFeedbackMessage = QStringLiteral("Failed to save the meeting.");
        QVERIFY(m_view->toast()->isPresented());
        QTRY_COMPARE(session().userFeedbackMessage(), std::nullopt);
    }

    // The failure of a start stays until a meeting records after all.
    void aMeetingThatRecordsEndsTheEarlierStartsFailure() {
        m_bed->meeting.microphoneDevice.present = false;
        queue(Kind::startRecording);
        waitForTheAction();
        m_bed->meeting.microphoneDevice.present = true;
        QVERIFY(!session().isRecording());
        QVERIFY(m_view->toast()->isPresented());
        queue(Kind::startRecording);
        waitForTheAction();
        QVERIFY(session().isRecording());
        QTRY_VERIFY(!m_view->toast()->isPresented());
        queue(Kind::stopRecording);
        waitForTheAction();
        QVERIFY(!session().isRecording());
    }

    void anEmptyMessageShowsNothingAndStays() {
        session().userFeedbackMessage = QString();
        settle();
        QVERIFY(!m_view->toast()->isPresented());
        QCOMPARE(session().userFeedbackMessage(), std::optional(QString()));
        session().userFeedbackMessage = std::nullopt;
    }
};

QTEST_MAIN(tst_MeetingsView)
#include "tst_MeetingsView.moc"
