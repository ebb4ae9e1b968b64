/*
 * Runs an AppController on the services of an AppTestbed and checks what ends up in its window.
 * The onboardingComplete default picks the screen, so a case writes its defaults first and then
 * has the controller built and the window shown, mostly through startApp. After that it posts
 * commands on the default NotificationCenter or selects a tab, and reads the outcome from widgets
 * found under the central widget. The testbed is made once and shared, while the controller is
 * built anew for a case and dropped in cleanup, which also ends a running meeting and removes the
 * defaults.
 */
#include "AppTestbed.h"
#include "MenuItem.h"

#include "app/AppController.h"
#include "app/MainWindow.h"
#include "audio/PermissionsManager.h"
#include "platform/Log.h"
#include "session/RecordingViewModel.h"
#include "transcription/RequestStartNewRecording.h"
#include "ui/meeting/ActiveMeetingFloatingBar.h"
#include "ui/components/Toast.h"
#include "ui/meeting/MeetingView.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/SettingsPane.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/DetailColumn.h"
#include "ui/shell/MeetingsView.h"
#include "ui/shell/SidebarTabList.h"
#include "ui/shell/SidebarView.h"
#include "ui/shell/TemplatesView.h"

#include "support/StoreFault.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QTest>

using Kind = NavigationState::PendingMeetingAction::Kind;
using Tab = Sidebar::NavigationItem;

// Test data columns are stored as meta-types, and both enums are used as columns by the _data
// functions below. The macros have to stand at namespace scope, ahead of the first addColumn that
// names the type.
Q_DECLARE_METATYPE(NavigationState::PendingMeetingAction::Kind)
Q_DECLARE_METATYPE(Sidebar::NavigationItem)

// Start-up: onboarding or the main view, the launch steps, and how the command
// bus reaches the navigation state while the main view is shown. Each case
// reads what the user sees: the screen in the window, the sidebar's chosen row
// and the menu items.
class tst_AppController : public QObject {
    Q_OBJECT
private:
    // Declared before the controller, so it is destroyed after it: the controller is built on this
    // testbed's services.
    std::unique_ptr<AppTestbed> m_bed;
    std::unique_ptr<AppController> m_app;
    // Actions stored since startApp, in order. The list below grows in step with it, so entry n of
    // both belongs to the same action.
    QList<NavigationState::PendingMeetingAction> m_queued;
    // The tab on show as each action was stored.
    QStringList m_shownWhenQueued;
    // Its callback writes to this object and reads the window, so cleanup cancels it before the
    // controller goes.
    Subscription m_queuedWatch;

    UserDefaults& defaults() { return UserDefaults::standard(); }

    // Brings the app up to the point where its menus exist. Defaults that the launch itself reads,
    // such as dataStoragePath or requestedSettingsPane, must be set before this call.
    void startApp(bool onboarded) {
        // Written before the controller is built, because the flag decides between the onboarding
        // and the split view.
        defaults().set(QStringLiteral("onboardingComplete"), onboarded);
        m_app = std::make_unique<AppController>(m_bed->services());
        m_queued.clear();
        m_shownWhenQueued.clear();
        // Subscribed before the window is shown, so an action stored while the first screen
        // appears is recorded too.
        m_queuedWatch = m_app->navigationState().pendingMeetingAction.subscribe(
            [this](const std::optional<NavigationState::PendingMeetingAction>& action) {
                // The property is emptied once an action has been taken. That change arrives here
                // as well and is skipped, so the lists count stores alone.
                if (!action)
                    return;
                m_queued << *action;
                // Read inside the callback to catch the order of events: once the post has
                // returned, both the tab and the action have changed, and nothing would tell which
                // came first.
                m_shownWhenQueued << shownTab();
            });
        m_app->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
        // The menus come with the window's content.
        QTRY_VERIFY(menuItem(QStringLiteral("Quick Note")));
    }

    // Looked up afresh on each call, because the window swaps its central widget when
    // onboardingComplete changes; a kept pointer would refer to the old screen.
    QWidget* content() const { return m_app->window()->centralWidget(); }
    // Only joins the name to the testbed's home folder. Nothing is created, so cases can test
    // whether the app made the folder.
    QString folder(const QString& name) const { return m_bed->meeting.home.filePath(name); }

    // The leading :: picks the free function from MenuItem.h; without it the name would resolve to
    // this member, which takes one argument. The result is null until the menus are built, which
    // is why startApp waits for Quick Note.
    QAction* menuItem(const QString& text) const { return ::menuItem(*m_app->window(), text); }
    // Quick Note is offered only while no meeting starts or records.
    bool offersQuickNote() const { return menuItem(QStringLiteral("Quick Note"))->isEnabled(); }
    // The open meeting's screen has its running meeting's bar, saying so.
    bool showsRecording() const {
        auto* screen = m_app->window()->findChild<MeetingView*>();
        // The cast yields null for a missing bar or a bar of another kind, so a screen without a
        // running meeting reads as not recording.
        auto* bar = screen ? qobject_cast<ActiveMeetingFloatingBar*>(screen->floatingBar()) : nullptr;
        return bar && bar->isVisible() && bar->statusLabel().text() == QStringLiteral("Recording");
    }
    // The meeting whose screen is open on the Meetings tab.
    std::optional<QUuid> openMeeting() const {
        // Needs the split view: the onboarding has no DetailColumn to find. On another tab the
        // cast gives null and the result is empty.
        auto* meetings = qobject_cast<MeetingsView*>(content()->findChild<DetailColumn*>()->currentScreen());
        // A meeting screen that exists but is hidden does not count as open.
        if (!meetings || !meetings->destination() || !meetings->destination()->isVisible())
            return std::nullopt;
        return meetings->currentMeetingID();
    }

    // The tab as the user sees it: the sidebar's chosen row (Templates has none)
    // and the screen beside it.
    QString shownTab() const {
        // The subscription in startApp can call this while the onboarding is up, or with no
        // central widget, so both cases give a text of their own instead of a null access.
        auto* sidebar = content() ? content()->findChild<SidebarView*>() : nullptr;
        if (!sidebar)
            return QStringLiteral("no sidebar");
        const auto rows = sidebar->tabList()->selectedItems();
        // With Settings chosen the result is "Settings row, Settings screen"; with Templates no
        // row is selected and it is "no row, Templates screen". Joining both halves makes a row
        // that disagrees with its screen fail the comparison.
        const QString row = rows.isEmpty() ? QStringLiteral("no") : rows.first()->text();
        QWidget* screen = content()->findChild<DetailColumn*>()->currentScreen();
        const QString shown = qobject_cast<MeetingsView*>(screen)    ? QStringLiteral("Meetings")
                              : qobject_cast<SettingsView*>(screen)  ? QStringLiteral("Settings")
                              : qobject_cast<TemplatesView*>(screen) ? QStringLiteral("Templates")
                                                                     : QStringLiteral("no");
        return row + QStringLiteral(" row, ") + shown + QStringLiteral(" screen");
    }
    // The text shownTab gives when a tab is fully shown. The two must be changed together, since
    // cases compare them word for word.
    static QString shown(Tab tab) {
        switch (tab) {
        case Tab::meetings:
            return QStringLiteral("Meetings row, Meetings screen");
        case Tab::settings:
            return QStringLiteral("Settings row, Settings screen");
        case Tab::templates:
            return QStringLiteral("no row, Templates screen");
        }
        // Reached only by a value outside the three tabs. shownTab has no empty result, so such a
        // comparison fails.
        return {};
    }

private slots:
    // A case holds the file until the store's writes give up.
    void initTestCase() {
        // The testbed lives through the whole run, so the shortened wait applies to every case and
        // not just to the one that locks the file.
        m_bed = std::make_unique<AppTestbed>(SessionTestbed::Options{.storeBusyTimeout = shortStoreWait});
    }

    // The order matters. The meeting ends while its controller still exists, the watch stops
    // before the navigation state goes, and the defaults are removed last, because a living
    // controller answers a change of onboardingComplete by switching screens.
    void cleanup() {
        m_bed->finishAnyMeeting();
        m_queuedWatch.cancel();
        m_app.reset();
        for (const char* key : {"onboardingComplete", "requestedSettingsPane", "dataStoragePath"})
            defaults().remove(QString::fromLatin1(key));
    }

    void aFirstLaunchShowsTheOnboardingAndNoLaunchSteps() {
        defaults().set(QStringLiteral("dataStoragePath"), folder(QStringLiteral("Notes/First")));
        // The key has to be absent here, not false. startApp would write a value, so this case
        // builds the controller itself.
        defaults().remove(QStringLiteral("onboardingComplete"));
        m_app = std::make_unique<AppController>(m_bed->services());
        m_app->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
        QTRY_VERIFY(menuItem(QStringLiteral("Quick Note")));
        MainWindow* window = m_app->window();
        QCOMPARE(window->objectName(), QStringLiteral("BrindleQuorumMainWindow"));
        QCOMPARE(window->windowTitle(), QStringLiteral("BrindleQuorum"));
        QVERIFY(qobject_cast<OnboardingView*>(content()));
        // A new window reaches its size through events, so the size is waited for, while the
        // minimum can be read at once.
        QTRY_COMPARE(content()->size(), QSize(980, 780));
        QCOMPARE(content()->minimumSize(), QSize(920, 600));
        QVERIFY(!window->findChild<SidebarView*>());
        // An onboarded launch creates the folder named by dataStoragePath, so its absence shows
        // that this launch step was held back.
        QVERIFY(!QDir(folder(QStringLiteral("Notes/First"))).exists());
    }

    void anOnboardedLaunchShowsTheSplitView() {
        startApp(true);
        QCOMPARE(content()->objectName(), QStringLiteral("MainSplitView"));
        QTRY_COMPARE(content()->size(), QSize(1320, 860));
        QCOMPARE(content()->minimumSize(), QSize(1240, 600));
        // The central widget is itself the splitter: index 0 is the sidebar on the left, index 1
        // the detail column.
        auto* split = qobject_cast<QSplitter*>(content());
        QVERIFY(split);
        auto* sidebar = qobject_cast<SidebarView*>(split->widget(0));
        auto* detail = qobject_cast<DetailColumn*>(split->widget(1));
        QVERIFY(sidebar && detail);
        // The least widths of the two columns add up to 750, well within the 1240 the content
        // keeps, so the window's minimum does not squeeze either column.
        QCOMPARE(sidebar->minimumWidth(), 200);
        QCOMPARE(sidebar->width(), 220);
        QCOMPARE(detail->minimumWidth(), 550);
        QVERIFY(!split->childrenCollapsible());
        QCOMPARE(shownTab(), shown(Tab::meetings));
    }

    // Nothing calls the controller in this case. Both switches come from writing
    // onboardingComplete, which the running app watches.
    void finishingTheOnboardingSwitchesToTheSplitViewAndRunsTheLaunchSteps() {
        startApp(false);
        QVERIFY(qobject_cast<OnboardingView*>(content()));
        // The permission checks the onboarding was handed run while it shows.
        const QPointer<PermissionsManager> permissions = content()->findChild<PermissionsManager*>();
        QVERIFY(permissions);
        // The folder the onboarding stores before it completes.
        defaults().set(QStringLiteral("dataStoragePath"), folder(QStringLiteral("Notes/Chosen")));
        // Set after the folder, because completing the onboarding runs the launch steps and these
        // read dataStoragePath.
        defaults().set(QStringLiteral("onboardingComplete"), true);
        QTRY_COMPARE(content()->objectName(), QStringLiteral("MainSplitView"));
        QTRY_COMPARE(content()->size(), QSize(1320, 860));
        QVERIFY(QDir(folder(QStringLiteral("Notes/Chosen"))).exists());
        // A QPointer becomes null when its object is deleted, so this waits until the checks have
        // gone together with the onboarding and do not run on behind the main view.
        QTRY_VERIFY(!permissions);
        // A reset sends the window back to the onboarding.
        defaults().set(QStringLiteral("onboardingComplete"), false);
        QTRY_VERIFY(qobject_cast<OnboardingView*>(content()));
    }

    void commandsBecomePendingMeetingActions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        // This name and the next one lead to the same kind: a request for a new recording and the
        // menu's Start are handled alike from here on.
        QTest::newRow("StartNewRecording") << CommandNames::StartNewRecording << Kind::startRecording;
        QTest::newRow("StartRecordingCommand") << CommandNames::StartRecordingCommand << Kind::startRecording;
        QTest::newRow("StopRecordingCommand") << CommandNames::StopRecordingCommand << Kind::stopRecording;
        QTest::newRow("OpenActiveMeetingNotes") << CommandNames::OpenActiveMeetingNotes << Kind::openActiveMeetingNotes;
    }
    void commandsBecomePendingMeetingActions() {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        startApp(true);
        // Starts away from Meetings, the tab a launch shows, so that finding Meetings afterwards
        // proves the command selected it.
        m_app->selectSidebarItem(Tab::settings);
        // The post is handled before it returns, so the comparisons below need no wait.
        NotificationCenter::defaultCenter().post(name);
        // The tab is selected before the action is stored, and the Meetings tab takes it.
        QCOMPARE(m_shownWhenQueued, QStringList{shown(Tab::meetings)});
        QCOMPARE(shownTab(), shown(Tab::meetings));
        QCOMPARE(m_queued.size(), 1);
        QCOMPARE(m_queued.first().kind, kind);
        QVERIFY(!m_queued.first().id.isNull());
        // An empty property means the Meetings tab has taken the action. The second post waits for
        // that, so it does not overwrite an action still pending.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->navigationState().pendingMeetingAction(), 20000);
        // Each post stores a new action with a new id.
        NotificationCenter::defaultCenter().post(name);
        QCOMPARE(m_queued.size(), 2);
        QVERIFY(m_queued.at(1).id != m_queued.at(0).id);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->navigationState().pendingMeetingAction(), 20000);
    }

    void duringOnboardingCommandsChangeNothing_data() {
        QTest::addColumn<QString>("name");
        for (const auto& name : {CommandNames::StartNewRecording, CommandNames::StartRecordingCommand,
                                 CommandNames::StopRecordingCommand, CommandNames::OpenActiveMeetingNotes,
                                 CommandNames::SettingsPaneRequested})
            QTest::newRow(qPrintable(name)) << name;
    }
    void duringOnboardingCommandsChangeNothing() {
        QFETCH(QString, name);
        startApp(false);
        // Templates is neither the tab a launch shows nor the target of a command in the list,
        // which lead to Meetings or Settings. A command that did act would therefore show up in
        // the last comparison.
        m_app->selectSidebarItem(Tab::templates);
        NotificationCenter::defaultCenter().post(name);
        // Time for the command to act, which it must not.
        QTest::qWait(50);
        QVERIFY(qobject_cast<OnboardingView*>(content()));
        QVERIFY(m_queued.isEmpty());
        QVERIFY(offersQuickNote());
        // The tab chosen before is the one the finished onboarding shows.
        defaults().set(QStringLiteral("onboardingComplete"), true);
        QTRY_COMPARE(shownTab(), shown(Tab::templates));
    }

    void aSettingsPaneRequestSelectsTheSettingsTab_data() {
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::newRow("no pane") << QVariantMap();
        QTest::newRow("the AI pane") << QVariantMap{{CommandNames::objectKey, QStringLiteral("ai")}};
        // An object that is not a string must not stop the request: the tab is selected whatever
        // the userInfo holds.
        QTest::newRow("not a pane") << QVariantMap{{CommandNames::objectKey, 42}};
    }
    void aSettingsPaneRequestSelectsTheSettingsTab() {
        QFETCH(QVariantMap, userInfo);
        startApp(true);
        NotificationCenter::defaultCenter().post(CommandNames::SettingsPaneRequested, userInfo);
        // Read without a wait, since this request selects its tab during the post, unlike
        // SelectMeetingsTab.
        QCOMPARE(shownTab(), shown(Tab::settings));
        // Short enough for the main window's least height: the panes scroll, not the screen.
        QCOMPARE(content()->findChild<DetailColumn*>()->currentScreen()->minimumSize(), QSize(720, 560));
        QVERIFY(560 <= MainWindow::mainMinimumSize.height());
    }

    // The Menu key, or a right click, on the menu bar opens no menu of the
    // window's bars (whose notice area has no name to list it by).
    void theMenuKeyOnTheMenuBarOpensNothing_data() {
        QTest::addColumn<bool>("onboarded");
        QTest::newRow("onboarding") << false;
        QTest::newRow("main view") << true;
    }
    void theMenuKeyOnTheMenuBarOpensNothing() {
        QFETCH(bool, onboarded);
        startApp(onboarded);
        QMenuBar* bar = m_app->window()->menuBar();
        QTRY_VERIFY(bar->isVisible() && !bar->actions().isEmpty());
        for (const auto reason : {QContextMenuEvent::Keyboard, QContextMenuEvent::Mouse}) {
            // Four pixels in from the right edge at half height, a spot on the bar itself away
            // from the titles, which run from the left.
            const QPoint at(bar->width() - 4, bar->height() / 2);
            QContextMenuEvent menuKey(reason, at, bar->mapToGlobal(at));
            // A context menu event that a widget ignores passes to its parent, and a QMainWindow
            // by default answers it with a popup listing its docks and toolbars. Sending it to the
            // bar takes that same path.
            QCoreApplication::sendEvent(bar, &menuKey);
            QCoreApplication::processEvents();
            QCOMPARE(QApplication::activePopupWidget(), nullptr);
        }
    }

    void theSettingsScreenIsMadeOnEntryAndDiscardedOnLeaving() {
        startApp(true);
        m_app->selectSidebarItem(Tab::settings);
        QPointer<QWidget> settings = content()->findChild<DetailColumn*>()->currentScreen();
        QVERIFY(qobject_cast<SettingsView*>(settings.data()));
        m_app->selectSidebarItem(Tab::templates);
        // Leaving the tab may delete the screen at once or on a later turn. Until then it must at
        // least be hidden; the wait below covers the deletion.
        QVERIFY(!settings || !settings->isVisible());
        QTRY_VERIFY(!settings);
    }

    void selectMeetingsTabArrivesOnTheNextTurn() {
        startApp(true);
        m_app->selectSidebarItem(Tab::settings);
        NotificationCenter::defaultCenter().post(CommandNames::SelectMeetingsTab);
        // Still the old tab right after the post. A selection made during the post would fail
        // here, so the two checks together pin the delay.
        QCOMPARE(shownTab(), shown(Tab::settings));
        QTRY_COMPARE(shownTab(), shown(Tab::meetings));
    }

    void aStoredPaneRequestOpensTheSettingsTabAtAppearance_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Tab>("expected");
        QTest::newRow("ai") << QStringLiteral("ai") << Tab::settings;
        QTest::newRow("empty") << QString() << Tab::meetings;
    }
    void aStoredPaneRequestOpensTheSettingsTabAtAppearance() {
        QFETCH(QString, stored);
        QFETCH(Tab, expected);
        // Stored before the launch, because the request is read when the main view appears; no
        // command is posted in this case.
        defaults().set(QStringLiteral("requestedSettingsPane"), stored);
        startApp(true);
        QCOMPARE(shownTab(), shown(expected));
        // The key is the settings screen's to clear.
        QCOMPARE(defaults().string(QStringLiteral("requestedSettingsPane")), std::optional(stored));
    }

    void theDataFolderIsCreatedAndAFailureLogged_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("logged");
        QTest::newRow("absent") << QString() << false << false;
        QTest::newRow("new, nested") << QStringLiteral("Data/Nested/Folder") << true << false;
        QTest::newRow("existing") << QStringLiteral("Documents") << true << false;
        // The parent of this path is a regular file, so no folder can be made there, whatever
        // rights the test runs with.
        QTest::newRow("under a file") << QStringLiteral("plain-file/Folder") << false << true;
    }
    void theDataFolderIsCreatedAndAFailureLogged() {
        QFETCH(QString, path);
        QFETCH(bool, created);
        QFETCH(bool, logged);
        QFile file(folder(QStringLiteral("plain-file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The absent row sets no path, so its created column goes unread and it checks only that
        // nothing is logged.
        if (!path.isEmpty())
            defaults().set(QStringLiteral("dataStoragePath"), folder(path));
        QStringList errors;
        // Installed before startApp, since the folder is created during the launch. The level and
        // category filter keeps errors from other parts of the app out of the count.
        const auto previous = Log::setSink([&errors](Log::Level level, const QByteArray& category, const QByteArray& message) {
            if (level == Log::Level::Error && category == "BrindleQuorumApp")
                errors << QString::fromUtf8(message);
        });
        startApp(true);
        // Restored before the comparisons: a failing QCOMPARE returns from the case, and the sink
        // would be left holding a reference to a list that is gone.
        Log::setSink(previous);
        if (!path.isEmpty())
            QCOMPARE(QDir(folder(path)).exists(), created);
        QCOMPARE(errors.size(), logged ? 1 : 0);
        if (logged)
            QVERIFY(errors.first().startsWith(QStringLiteral("Failed to create storage directory: ")));
    }

    void theNotificationDelegateAndCategoryAreRegistered_data() {
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << true;
        QTest::newRow("refused") << false;
    }
    void theNotificationDelegateAndCategoryAreRegistered() {
        QFETCH(bool, granted);
        // The testbed's notification centre outlives a case, so categories registered by earlier
        // launches have to go first.
        m_bed->notifications.categories.clear();
        m_bed->notifications.grantsAuthorization = granted;
        startApp(true);
        QCOMPARE(m_bed->notifications.delegate, &NotificationDelegate::shared());
        QCOMPARE(m_bed->notifications.authorizationRequests > 0, true);
        if (!granted) {
            // Time for a registration that must not come.
            QTest::qWait(50);
            QVERIFY(m_bed->notifications.categories.isEmpty());
            // Put back because the testbed is shared with the cases that follow.
            m_bed->notifications.grantsAuthorization = true;
            return;
        }
        using Option = NotificationAction::Option;
        // Lists compare in order, so this fixes the sequence of the buttons as well as their
        // identifiers, titles and options.
        const NotificationCategory expected{
            QStringLiteral("MEETING_DETECTED"),
            {{QStringLiteral("START_RECORDING"), QStringLiteral("Start Recording"), Option::foreground},
             {QStringLiteral("OPEN_APP"), QStringLiteral("Open App"), Option::foreground},
             {QStringLiteral("DISMISS"), QStringLiteral("Dismiss"), Option::destructive}},
            true};
        QTRY_COMPARE(m_bed->notifications.categories, QList<NotificationCategory>{expected});
    }

    void aNewRecordingRequestStartsAMeetingInTheWindow() {
        startApp(true);
        m_app->selectSidebarItem(Tab::settings);
        requestStartNewRecording({}, NotificationCenter::defaultCenter());
        QTRY_VERIFY_WITH_TIMEOUT(showsRecording(), 20000);
        QVERIFY(!offersQuickNote());
        QCOMPARE(shownTab(), shown(Tab::meetings));
        // The new meeting's screen is on show, and the meeting is in the notes file.
        const auto id = openMeeting();
        QVERIFY(id);
        // The note is stored while the recording still runs, not first at its end.
        QVERIFY(m_bed->meeting.storedNote(*id));

        NotificationCenter::defaultCenter().post(CommandNames::StopRecordingCommand);
        // All three have to hold in the same check: the bar is gone, a new meeting is possible
        // again and the stop action has been taken. The stored note is read only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!showsRecording() && offersQuickNote() &&
                                     !m_app->navigationState().pendingMeetingAction(),
                                 20000);
        QVERIFY(m_bed->meeting.storedNote(*id)->totalMeetingTime > 0);
    }

    void closingTheWindowWhileRecordingSavesTheMeetingFirst() {
        startApp(true);
        NotificationCenter::defaultCenter().post(CommandNames::StartRecordingCommand);
        QTRY_VERIFY_WITH_TIMEOUT(showsRecording(), 20000);
        const auto open = openMeeting();
        QVERIFY(open);
        // Kept before the close, because openMeeting reads the visible screen and the window is
        // about to hide.
        const QUuid id = *open;
        m_app->window()->close();
        // The first close is turned down while the meeting is saved; the window then goes away by
        // itself, with no second close from the user.
        QVERIFY(m_app->window()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->window()->isVisible(), 20000);
        QVERIFY(offersQuickNote());
        QVERIFY(m_bed->meeting.storedNote(id)->totalMeetingTime > 0);
    }

    // Every close while recording saves first, not only the process's first.
    void aLaterMeetingIsSavedBeforeTheWindowClosesToo() {
        startApp(true);
        for (int meeting = 0; meeting < 2; ++meeting) {
            // The first round left the same window hidden, so the second opens it again before it
            // can record.
            if (meeting > 0)
                m_app->showWindow();
            QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
            NotificationCenter::defaultCenter().post(CommandNames::StartRecordingCommand);
            QTRY_VERIFY_WITH_TIMEOUT(showsRecording(), 20000);
            const auto open = openMeeting();
            QVERIFY(open);
            m_app->window()->close();
            QTRY_VERIFY_WITH_TIMEOUT(!m_app->window()->isVisible(), 20000);
            QVERIFY(m_bed->meeting.storedNote(*open)->totalMeetingTime > 0);
        }
    }

    // The window stays with the reason until the user has seen it.
    void aSaveThatFailsKeepsTheWindowWithItsMessage() {
        startApp(true);
        NotificationCenter::defaultCenter().post(CommandNames::StartRecordingCommand);
        QTRY_VERIFY_WITH_TIMEOUT(showsRecording(), 20000);
        QVERIFY(openMeeting());
        // Taken once the recording is up, so that starting the meeting could still write to the
        // store, and kept in a variable through the checks below.
        auto held = StoreFault::lock(m_bed->meeting.store.path());
        QVERIFY(held.isActive());
        m_app->window()->close();
        auto* meetings = m_app->window()->findChild<MeetingsView*>();
        QVERIFY(meetings);
        // The toast comes after the store's writes have given up waiting for the lock, hence the
        // long limit.
        QTRY_VERIFY_WITH_TIMEOUT(meetings->toast()->isPresented(), 60000);
        QVERIFY(meetings->toast()->message().startsWith(QStringLiteral("Failed to save the meeting")));
        // The meeting is still the active one after the failed save.
        QVERIFY(m_bed->session().activeMeetingNoteId());
        // Time for the close to go through, which it must not.
        QTest::qWait(500);
        QVERIFY(m_app->window()->isVisible());
    }
};

// Makes the QApplication and runs the private slots. The moc output is included below because a
// class with Q_OBJECT defined in a .cpp file has no header for moc to handle.
QTEST_MAIN(tst_AppController)
#include "tst_AppController.moc"
