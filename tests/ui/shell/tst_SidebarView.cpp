/*
 * Drives a shown sidebar from both sides: it changes the state the sidebar watches, or sends it
 * clicks and keys, and then checks the rows, the cards, the chosen tab and the posted commands.
 * One testbed with its session, manager and AI settings serves all the tests, while the navigation
 * state and the sidebar are made anew for each. Whatever a test changes in the testbed therefore
 * has to be put back afterwards. Most tests only pretend that a recording runs; one starts, pauses
 * and stops a meeting through the testbed.
 */
#include "ShellTestbed.h"

#include "platform/UserDefaults.h"
#include "support/FocusRingPixels.h"
#include "ui/components/Appearance.h"
#include "ui/components/FocusRing.h"
#include "ui/shell/SidebarLMStudioWarning.h"
#include "ui/shell/SidebarRecordingControls.h"
#include "ui/shell/SidebarTabList.h"
#include "ui/shell/SidebarView.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using Tab = Sidebar::NavigationItem;

// The sidebar's tab rows and its two cards: when they show, what they say and
// what their buttons do.
class tst_SidebarView : public QObject {
    Q_OBJECT
private:
    // Shared by all the tests, so state left in it reaches the next one; cleanup() resets the
    // parts that the cards depend on.
    std::unique_ptr<ShellTestbed> m_bed;
    std::unique_ptr<NavigationState> m_navigation;
    Published<bool> m_showRecordingError{false};
    // Declared last and thus destroyed first, before the objects that its constructor was given.
    std::unique_ptr<SidebarView> m_sidebar;

    RecordingViewModel& session() { return m_bed->session(); }
    RecordingManager& manager() { return *m_bed->meeting.manager; }
    // Valid only between init() and cleanup(), while there is a sidebar.
    SidebarRecordingControls& card() { return *m_sidebar->recordingControls(); }
    // Asks whether the card would show if the sidebar does, so the answer does not depend on the
    // state of the window itself.
    bool cardShown() { return card().isVisibleTo(m_sidebar.get()); }
    // The name must be the object name of a label inside the card.
    QString cardText(const QString& name) { return card().findChild<QLabel*>(name)->text(); }
    // The tests rely on the order: pause or resume first, then stop, then open the meeting.
    QList<QToolButton*> buttons() { return card().findChildren<QToolButton*>(); }
    QStringList rows() {
        QStringList texts;
        for (int row = 0; row < m_sidebar->tabList()->count(); ++row)
            texts << m_sidebar->tabList()->item(row)->text();
        return texts;
    }
    QStringList selectedRows() {
        QStringList texts;
        for (auto* item : m_sidebar->tabList()->selectedItems())
            texts << item->text();
        return texts;
    }
    // Pretends a recording runs without one, for the card's looks. The meeting
    // goes before the recording stops, as when the session finishes it: a
    // recording that stops under a meeting would be a lost device.
    void pretendRecording(bool recording) {
        if (!recording)
            session().activeMeetingNoteId = std::nullopt;
        // When starting, the flag is set before the meeting gets its id; when stopping, the id has
        // already gone by the time the flag drops.
        manager().isRecording = recording;
        if (recording)
            session().activeMeetingNoteId = QUuid::createUuid();
    }

private slots:
    void initTestCase() { m_bed = std::make_unique<ShellTestbed>(); }

    void init() {
        m_navigation = std::make_unique<NavigationState>();
        m_sidebar = std::make_unique<SidebarView>(manager(), m_showRecordingError, *m_bed->meeting.openAI, session(),
                                                  *m_navigation, NotificationCenter::defaultCenter(),
                                                  UserDefaults::standard());
        m_sidebar->resize(240, 700);
        m_sidebar->show();
        // The tests send mouse events to positions taken from the layout, so the window has to be
        // exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(m_sidebar.get()));
    }

    void cleanup() {
        // The sidebar goes first, so it does not react to the resets below and is gone before the
        // navigation state it was given.
        m_sidebar.reset();
        pretendRecording(false);
        session().isPaused = false;
        session().currentSessionNoteId = std::nullopt;
        m_bed->finishAnyMeeting();
        m_bed->meeting.openAI->lmStudioStartupIssue = std::nullopt;
        // With another provider than LM Studio chosen, the next test starts without the warning
        // card.
        m_bed->meeting.openAI->selectedProvider = APIProvider::ollama;
        m_navigation.reset();
    }

    void theRowsFollowTheSelectedTab() {
        QCOMPARE(rows(), QStringList({"Meetings", "Settings"}));
        QCOMPARE(selectedRows(), QStringList{"Meetings"});
        auto* list = m_sidebar->tabList();
        // An item view takes mouse events on its viewport, and visualItemRect() is in the
        // viewport's coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(m_navigation->selectedSidebarItem(), Tab::settings);
        QCOMPARE(selectedRows(), QStringList{"Settings"});
        // Templates has no row: nothing is highlighted.
        m_navigation->selectedSidebarItem = Tab::templates;
        QCOMPARE(selectedRows(), QStringList());
    }

    // A click on "Meetings" while it is shown goes back to the list from a
    // meeting; on "Settings", or from another tab, it only chooses the tab.
    void clickingTheShownMeetingsTabGoesBackToTheList() {
        CommandSpy spy({CommandNames::GoBackCommand});
        auto* list = m_sidebar->tabList();
        const auto click = [list](int row) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        };
        // Meetings is already the chosen tab after init(), so this first click is the one that
        // goes back.
        click(0);
        QCOMPARE(spy.names(), QStringList{CommandNames::GoBackCommand});
        // The first click changes to Settings, the second hits it while it is shown, and the third
        // returns to Meetings. None of them posts, so the spy still holds only the command from
        // before.
        click(1);
        click(1);
        click(0);
        QCOMPARE(m_navigation->selectedSidebarItem(), Tab::meetings);
        QCOMPARE(spy.names(), QStringList{CommandNames::GoBackCommand});
    }

    void tabReachesTheRowsAndTheKeyboardChoosesATab() {
        auto* list = m_sidebar->tabList();
        m_sidebar->activateWindow();
        // Keyboard focus is given only within an active window, so the Tab key has to wait for
        // this.
        QVERIFY(QTest::qWaitForWindowActive(m_sidebar.get()));
        QTest::keyClick(m_sidebar.get(), Qt::Key_Tab);
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        // The arrow moves the current row only; the tab changes when Space or Return confirms it.
        QCOMPARE(m_navigation->selectedSidebarItem(), Tab::meetings);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(m_navigation->selectedSidebarItem(), Tab::settings);
        QCOMPARE(selectedRows(), QStringList{"Settings"});
        // The same in the other direction, this time confirmed with Return.
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(m_navigation->selectedSidebarItem(), Tab::meetings);
        QCOMPARE(selectedRows(), QStringList{"Meetings"});
    }

    void theRecordingCardShowsWhileTheRunningMeetingIsNotOnScreen() {
        QVERIFY(!cardShown());
        // The pretended meeting has a new id and no meeting is presented, so the card shows even
        // on the Meetings tab.
        pretendRecording(true);
        QVERIFY(cardShown());
        // The running meeting on the Meetings tab has its own controls.
        m_navigation->presentedMeetingID = session().activeMeetingNoteId();
        QVERIFY(!cardShown());
        // The running meeting is still the presented one, but the Settings tab covers it, so the
        // card comes back.
        m_navigation->selectedSidebarItem = Tab::settings;
        QVERIFY(cardShown());
        m_navigation->selectedSidebarItem = Tab::meetings;
        // A fresh id stands for some other meeting: being on the Meetings tab is not enough to
        // hide the card.
        m_navigation->presentedMeetingID = QUuid::createUuid();
        QVERIFY(cardShown());
        pretendRecording(false);
        QVERIFY(!cardShown());
    }

    void theCardSaysRecordingOrPausedWithTheClock_data() {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("pauseHelp");
        QTest::newRow("recording") << false << QStringLiteral("Recording") << QStringLiteral("Pause recording");
        QTest::newRow("paused") << true << QStringLiteral("Paused") << QStringLiteral("Resume recording");
    }
    void theCardSaysRecordingOrPausedWithTheClock() {
        QFETCH(bool, paused);
        QFETCH(QString, state);
        QFETCH(QString, pauseHelp);
        pretendRecording(true);
        session().isPaused = paused;
        // Set after the card is already up, so the label has to follow the session and not just
        // read it once.
        session().recordingTimeString = QStringLiteral("03:07");
        QCOMPARE(cardText(QStringLiteral("recordingState")), state);
        QCOMPARE(cardText(QStringLiteral("recordingClock")), QStringLiteral("03:07"));
        QStringList help;
        for (auto* button : buttons())
            help << button->toolTip();
        // Fixes the order of the buttons as well as their help; only the first one's text depends
        // on the paused state.
        QCOMPARE(help, QStringList({pauseHelp, "Stop recording", "Open active meeting"}));
        for (auto* button : buttons())
            QCOMPARE(button->accessibleName(), button->toolTip());
        // A second value shows that the clock keeps following.
        session().recordingTimeString = QStringLiteral("03:08");
        QCOMPARE(cardText(QStringLiteral("recordingClock")), QStringLiteral("03:08"));
    }

    void theModelStatusLineAndItsProgress() {
        pretendRecording(true);
        auto* progress = card().findChild<QProgressBar*>();
        // Progress and the download list are keyed by model, so both have to use the manager's
        // selected one.
        const QString model = manager().whisperKitModelSize();
        QVERIFY(!progress->isVisibleTo(&card()));
        manager().modelDownloadProgress = QMap<QString, float>{{model, 0.5f}};
        manager().currentlyDownloadingModels = QSet<QString>{model};
        // The method comes last: the download facts above count only once Whisper is the chosen
        // method.
        manager().transcriptionMethod = TranscriptionMethod::whisperKit;
        QVERIFY(progress->isVisibleTo(&card()));
        // Compares with the bar's own scale: progress of 0.5 is 50 if the maximum is 100, and 500
        // if it is 1000.
        QCOMPARE(progress->value(), progress->maximum() / 2);
        bool said = false;
        // Looks for the text in any of the card's labels, so the test does not depend on an object
        // name.
        for (auto* label : card().findChildren<QLabel*>())
            said = said || label->text() == QStringLiteral("Downloading Whisper model");
        QVERIFY(said);
        // cleanup() does not touch these facts, so the test clears the download itself while
        // checking that the bar goes.
        manager().currentlyDownloadingModels = QSet<QString>{};
        manager().modelDownloadProgress = QMap<QString, float>{};
        manager().transcriptionMethod = TranscriptionMethod::fluidAudio;
        QVERIFY(!progress->isVisibleTo(&card()));
    }

    void openingTheMeetingNeedsOneAndSelectsMeetingsFirst() {
        CommandSpy spy({CommandNames::OpenActiveMeetingNotes});
        // Set directly and not through pretendRecording(), which would also give the session a
        // meeting; here there must be a recording with none to open.
        manager().isRecording = true;
        m_navigation->selectedSidebarItem = Tab::settings;
        QToolButton* open = buttons().last();
        QVERIFY(!open->isEnabled());
        // The point has to lie on the card but outside its buttons. Without a meeting the click
        // must post nothing.
        QTest::mouseClick(&card(), Qt::LeftButton, {}, QPoint(20, 10));
        QVERIFY(spy.posted.isEmpty());
        // The current session's note is enough to enable the button; no active meeting id is set
        // here.
        session().currentSessionNoteId = QUuid::createUuid();
        QVERIFY(open->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(m_navigation->selectedSidebarItem(), Tab::meetings);
        // Back to Settings, since otherwise the next click's change of tab could not be seen.
        m_navigation->selectedSidebarItem = Tab::settings;
        // A click anywhere on the card outside its buttons does the same.
        QTest::mouseClick(&card(), Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(m_navigation->selectedSidebarItem(), Tab::meetings);
        // One command for the button and one for the card; the click made before there was a
        // meeting added none.
        QCOMPARE(spy.posted.size(), 2);
    }

    void theButtonsPauseResumeAndStopTheMeeting() {
        // Goes through the testbed's meeting instead of pretendRecording(), so the buttons act on
        // a session that was really started. The id is needed at the end to look up the stored
        // note.
        const auto id = m_bed->meeting.start();
        QVERIFY(m_bed->meeting.begin());
        // On Settings the meeting is not on screen, which is what makes the card show.
        m_navigation->selectedSidebarItem = Tab::settings;
        QVERIFY(cardShown());
        QToolButton* pause = buttons().first();
        QTest::mouseClick(pause, Qt::LeftButton);
        // Polls, because the session need not have changed by the time the click returns.
        QTRY_VERIFY(session().isPaused());
        QCOMPARE(cardText(QStringLiteral("recordingState")), QStringLiteral("Paused"));
        QTest::mouseClick(pause, Qt::LeftButton);
        QTRY_VERIFY(!session().isPaused());
        // Stopped from the keyboard: the card goes, and the keyboard lands on a control a screen reader names.
        m_sidebar->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_sidebar.get()));
        // The second button is the one that stops. The Tab reason gives it focus as a keyboard
        // user would.
        buttons().at(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(buttons().at(1), Qt::Key_Space);
        // Waits up to 20 seconds, well over QTRY_VERIFY's usual five, because the id goes only
        // when the session has finished the meeting.
        QTRY_VERIFY_WITH_TIMEOUT(!session().activeMeetingNoteId(), 20000);
        QVERIFY(!cardShown());
        // Checked before the next line, which reads the name of the focused widget and needs one
        // to exist.
        QVERIFY(QApplication::focusWidget());
        QVERIFY(!QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name).isEmpty());
        // Stopped without AI notes.
        QCOMPARE(m_bed->meeting.storedNote(*id)->formattedNotes, QString());
    }

    void tabReachesTheRecordingCardsButtonsWhichShowTheRing_data() {
        QTest::addColumn<Appearance::Scheme>("scheme");
        QTest::newRow("light") << Appearance::Scheme::light;
        QTest::newRow("dark") << Appearance::Scheme::dark;
    }
    void tabReachesTheRecordingCardsButtonsWhichShowTheRing() {
        QFETCH(Appearance::Scheme, scheme);
        // Appearance is shared by the whole process, so the scheme chosen here lasts until it is
        // set again.
        Appearance::shared().overrideScheme(scheme);
        pretendRecording(true);
        m_sidebar->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_sidebar.get()));
        QList<QWidget*> shown;
        for (auto* button : buttons())
            if (button->isVisible())
                shown << button;
        // Guards the check below, which would have nothing to find fault with in an empty list.
        QCOMPARE(shown.size(), 3);
        // The ring's colour is asked for while the row's scheme is in force.
        const QStringList faults = FocusRingPixels::unreachedOrUnringed(shown, FocusRing::color());
        // Put back before the verdict, since a failing QVERIFY2 returns at once and would leave
        // the dark scheme to the tests that follow.
        Appearance::shared().overrideScheme(Appearance::Scheme::light);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
    }

    void theLMStudioCardShowsForLMStudioOnly_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<std::optional<QString>>("issue");
        QTest::addColumn<bool>("shown");
        // Contains markup on purpose, so the plain text check below has something that could be
        // taken for rich text.
        const std::optional<QString> issue = QStringLiteral("<b>LM Studio</b> is not running.");
        QTest::newRow("lm studio with an issue") << APIProvider::lmStudio << issue << true;
        // What counts is that an issue is present, not its text: an optional holding an empty
        // string still shows the card, while an empty optional does not.
        QTest::newRow("lm studio with an empty issue") << APIProvider::lmStudio << std::optional(QString()) << true;
        QTest::newRow("lm studio without an issue") << APIProvider::lmStudio << std::optional<QString>() << false;
        QTest::newRow("another provider with an issue") << APIProvider::ollama << issue << false;
    }
    void theLMStudioCardShowsForLMStudioOnly() {
        QFETCH(APIProvider, provider);
        QFETCH(std::optional<QString>, issue);
        QFETCH(bool, shown);
        m_bed->meeting.openAI->selectedProvider = provider;
        m_bed->meeting.openAI->lmStudioStartupIssue = issue;
        auto* warning = m_sidebar->lmStudioWarning();
        QCOMPARE(warning->isVisibleTo(m_sidebar.get()), shown);
        // The rest applies to a card on show; those rows all carry an issue, so it can be
        // dereferenced below.
        if (!shown)
            return;
        QCOMPARE(warning->message(), *issue);
        // A QLabel left on its default AutoText would render the tags; as plain text the message
        // appears as written.
        for (auto* label : warning->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void openAISettingsOpensTheSettingsTabOnTheAIPane() {
        CommandSpy spy({CommandNames::SettingsPaneRequested});
        // Both settings are needed to bring up the card whose button is clicked next.
        m_bed->meeting.openAI->selectedProvider = APIProvider::lmStudio;
        m_bed->meeting.openAI->lmStudioStartupIssue = QStringLiteral("Not running");
        QTest::mouseClick(m_sidebar->lmStudioWarning()->findChild<QPushButton*>(), Qt::LeftButton);
        QCOMPARE(m_navigation->selectedSidebarItem(), Tab::settings);
        QCOMPARE(spy.posted.size(), 1);
        // The requested pane travels two ways, in the command's user info and as a stored default;
        // both must say "ai".
        QCOMPARE(spy.posted.first().userInfo.value(CommandNames::objectKey).toString(), QStringLiteral("ai"));
        QCOMPARE(UserDefaults::standard().string(QStringLiteral("requestedSettingsPane")),
                 std::optional(QStringLiteral("ai")));
    }
};

// Runs with a QApplication, which the widgets, focus and key events here need.
QTEST_MAIN(tst_SidebarView)
#include "tst_SidebarView.moc"
