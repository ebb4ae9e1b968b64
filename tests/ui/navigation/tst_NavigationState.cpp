/*
 * Exercises the navigation state as a plain model, without a window. Values are read by calling a
 * property, written by assignment and watched through a subscription. Queuing a command also
 * switches the tab, and clearing one needs the id it was given when queued.
 */
#include "ui/navigation/NavigationState.h"

#include <QTest>

using Kind = NavigationState::PendingMeetingAction::Kind;
using Tab = Sidebar::NavigationItem;

// The navigation model: its first values, the tab names, and the pending
// command that only its own id can clear.
class tst_NavigationState : public QObject {
    Q_OBJECT
private slots:
    void aFreshStateShowsTheMeetingsTabAndHoldsNothing() {
        NavigationState state;
        QCOMPARE(state.selectedSidebarItem(), Tab::meetings);
        QCOMPARE(state.columnVisibility(), NavigationState::ColumnVisibility::all);
        QVERIFY(!state.refreshListView());
        QVERIFY(!state.presentedMeetingID());
        QVERIFY(!state.pendingMeetingAction());
    }

    void tabsGoByTheirExactNames() {
        // Each tab goes to its name and back, so two tabs sharing a name would fail here.
        for (auto tab : {Tab::meetings, Tab::templates, Tab::settings})
            QCOMPARE(Sidebar::navigationItem(Sidebar::rawValue(tab)), std::optional(tab));
        QCOMPARE(Sidebar::rawValue(Tab::settings), QStringLiteral("Settings"));
        // The lookup is case-sensitive, and an unknown or empty name gives no tab instead of a
        // default one.
        QVERIFY(!Sidebar::navigationItem(QStringLiteral("settings")));
        QVERIFY(!Sidebar::navigationItem(QString()));
    }

    void queuingSelectsMeetingsBeforeStoringANewCommand() {
        NavigationState state;
        // Starting on another tab makes the switch to meetings visible.
        state.selectedSidebarItem = Tab::settings;
        std::optional<Tab> tabWhenStored;
        // The tab is read inside the notification, so it shows the state at the moment of storing;
        // checking after the call could not reveal a wrong order.
        auto watch = state.pendingMeetingAction.subscribe([&](const auto& action) {
            if (action)
                tabWhenStored = state.selectedSidebarItem();
        });
        state.queuePendingMeetingAction(Kind::stopRecording);
        QCOMPARE(tabWhenStored, std::optional(Tab::meetings));
        QCOMPARE(state.pendingMeetingAction()->kind, Kind::stopRecording);
    }

    void onlyTheCommandsOwnIdClearsIt() {
        NavigationState state;
        // Clearing with nothing pending is harmless.
        state.clearPendingMeetingAction(QUuid::createUuid());
        QVERIFY(!state.pendingMeetingAction());
        state.queuePendingMeetingAction(Kind::startRecording);
        // The id is copied now because the next queue call replaces the command.
        const QUuid first = state.pendingMeetingAction()->id;
        // A second command replaces the first before it is taken.
        state.queuePendingMeetingAction(Kind::openActiveMeetingNotes);
        const QUuid second = state.pendingMeetingAction()->id;
        QVERIFY(first != second);
        // The first command's task ends: the second survives its clear.
        state.clearPendingMeetingAction(first);
        QCOMPARE(state.pendingMeetingAction()->id, second);
        state.clearPendingMeetingAction(second);
        QVERIFY(!state.pendingMeetingAction());
    }
};

QTEST_GUILESS_MAIN(tst_NavigationState)
#include "tst_NavigationState.moc"
