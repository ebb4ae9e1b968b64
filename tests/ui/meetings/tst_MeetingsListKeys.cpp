/*
 * Sends key presses, clicks and context-menu events to the meetings list and checks the selection,
 * focus, opened meetings, menus, delete alert and rename sheet that follow. Each test builds and
 * shows its own testbed from a list of titles, so no selection carries over between tests. The
 * selection is read as a string such as "{b c d} d b": the selected set, then the primary meeting,
 * then the anchor a Shift range grows from, with "-" for none. The alert and the sheet are windows
 * of their own, so tests wait for them to be exposed before typing into them.
 */
#include "MeetingsListTestbed.h"

#include "ui/meetings/MeetingsListDelegate.h"
#include "ui/meetings/MultiSelectionBar.h"
#include "ui/meetings/RenameMeetingView.h"

#include <QAbstractAnimation>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {
// What a screen reader reads where the keyboard is once `window` is active
// again, as the desktop makes it when a sheet or alert over it closes: a
// control with a name.
QString focusedNameIn(QWidget* window) {
    window->activateWindow();
    // Activation is asynchronous, so focus is read only after the window has become active. On a
    // timeout the result is empty, which fails the callers' check that the name is not empty.
    if (!QTest::qWaitForWindowActive(window))
        return {};
    QWidget* focused = QApplication::focusWidget();
    QAccessibleInterface* control = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    // No focused widget, no accessible interface and a control without a name all end as an empty
    // string, so callers need only one test for a lost keyboard.
    return control ? control->text(QAccessible::Name) : QString();
}
} // namespace

// Keys and clicks on the meetings list, sent as real events through the
// window: focus moves, selection, opening, and keys meant for other windows.
class tst_MeetingsListKeys : public QObject {
    Q_OBJECT
private slots:
    void arrowsFocusTheListThenMove() {
        MeetingsListTestbed bed({"a", "b", "c"});
        bed.show();
        // Showing the window alone must not count as the list having the keyboard; the first arrow
        // key brings it there.
        QVERIFY(!bed.model->isListFocused.value());
        bed.key(Qt::Key_Down);
        QCOMPARE(bed.list().focusedTarget(), MeetingsListView::FocusTarget::meetingsList);
        QVERIFY(bed.model->isListFocused.value());
        QCOMPARE(bed.selection(), QStringLiteral("{a} a a"));
        bed.key(Qt::Key_Down);
        QCOMPARE(bed.selection(), QStringLiteral("{b} b b"));
        // From b the first press reaches c. The second finds no row below and leaves the selection
        // at c instead of wrapping round to a.
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Down);
        QCOMPARE(bed.selection(), QStringLiteral("{c} c c"));
        // Keypad arrows arrive with KeypadModifier set, and on macOS ordinary arrows do too, so
        // the modifier must not make the key look like a shortcut.
        bed.key(Qt::Key_Up, Qt::KeypadModifier);
        QCOMPARE(bed.selection(), QStringLiteral("{b} b b"));
    }

    // A screen reader follows the row at the keyboard, focused and selected,
    // through the list's own accessible rows; a day's header is never one.
    void aScreenReaderFollowsTheArrows() {
        MeetingsListTestbed bed({"a", "b", "c"});
        bed.show();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&bed.rows());
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Meetings"));
        // "focused {selected}", each row by the title its name starts with.
        const auto read = [list] {
            // Focused titles are appended, not assigned: if two rows claimed the focus, the result
            // would read "ab" and the comparison would fail.
            QString focused;
            QStringList selected;
            for (int child = 0; child < list->childCount(); ++child) {
                QAccessibleInterface* row = list->child(child);
                // The name goes on with the day and time after a comma, so the title is the part
                // before the first one. This holds only while the titles used here contain no
                // comma.
                const QString title = row->text(QAccessible::Name).section(QLatin1Char(','), 0, 0);
                if (row->state().focused)
                    focused += title;
                if (row->state().selected)
                    selected.append(title);
            }
            return QStringLiteral("%1 {%2}").arg(focused, selected.join(QLatin1Char(' ')));
        };
        // Coming into the list, the keyboard is at a meeting, not at the day's header above it.
        QCOMPARE(read(), QStringLiteral("a {}"));
        bed.key(Qt::Key_Down);
        QCOMPARE(read(), QStringLiteral("a {a}"));
        bed.key(Qt::Key_Down);
        QCOMPARE(read(), QStringLiteral("b {b}"));
        bed.key(Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(read(), QStringLiteral("c {b c}"));
        // A plain arrow starts from the focused row c, not from the top of the range, and reduces
        // {b c} to the single row it lands on.
        bed.key(Qt::Key_Up);
        QCOMPARE(read(), QStringLiteral("b {b}"));
        // Selecting everything leaves the focused row where it was, so a screen reader is not sent
        // to another meeting.
        bed.key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(read(), QStringLiteral("b {a b c}"));
        // Keys the list leaves alone scroll it and move no row.
        bed.key(Qt::Key_End);
        bed.key(Qt::Key_PageUp);
        QCOMPARE(read(), QStringLiteral("b {a b c}"));
        QCOMPARE(bed.selection(), QStringLiteral("{a b c} b b"));
    }

    void arrowsStayWithAnotherListThatHasTheKeyboard() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        // The second list is a child of the same window, so only the focus, not the active window,
        // can tell which list an arrow key is meant for.
        auto* tabs = new QListWidget(bed.window.get());
        tabs->addItems({QStringLiteral("Meetings"), QStringLiteral("Settings")});
        tabs->setCurrentRow(0);
        tabs->show();
        tabs->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tabs->hasFocus());
        bed.key(Qt::Key_Down);
        QVERIFY(tabs->hasFocus());
        // Moving from row 0 to row 1 shows that the key was delivered to the other list and not
        // merely ignored by the meetings list.
        QCOMPARE(tabs->currentRow(), 1);
        QVERIFY(!bed.model->isListFocused.value());
        QCOMPARE(bed.selection(), QStringLiteral("{} - -"));
    }

    void shiftArrowsExtendAndTheBarCounts() {
        MeetingsListTestbed bed({"a", "b", "c"});
        bed.show();
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Down, Qt::ShiftModifier);
        // The primary moves to b while the anchor stays at a. That is why Shift+Up shrinks the
        // range back to {a} below instead of extending it upwards.
        QCOMPARE(bed.selection(), QStringLiteral("{a b} b a"));
        auto* bar = bed.list().findChild<MultiSelectionBar*>();
        QVERIFY(bar->isShown());
        // The wording comes from a static function and is checked apart from the bar; the
        // visibility checks around it show that the bar appears for two meetings and goes away for
        // one.
        QCOMPARE(MultiSelectionBar::selectionCountText(2), QStringLiteral("2 selected"));
        bed.key(Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(bed.selection(), QStringLiteral("{a} a a"));
        QVERIFY(!bar->isShown());
    }

    void ctrlOrAltWithArrowsPassThrough() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Down, Qt::ControlModifier);
        bed.key(Qt::Key_Down, Qt::AltModifier);
        // Both chords leave set, primary and anchor as the plain Down set them. Had either been
        // taken for a plain arrow, the result would be {b}.
        QCOMPARE(bed.selection(), QStringLiteral("{a} a a"));
    }

    void focusedKeys() {
        MeetingsListTestbed bed({"a", "b", "c"});
        bed.show();
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_A, Qt::ControlModifier);
        // Ctrl+A widens the set only; primary and anchor stay at a, the row the keyboard was on.
        QCOMPARE(bed.selection(), QStringLiteral("{a b c} a a"));
        bed.key(Qt::Key_Escape);
        QCOMPARE(bed.selection(), QStringLiteral("{} - -"));
        // Nothing selected: Return is swallowed and opens nothing.
        bed.key(Qt::Key_Return);
        QVERIFY(bed.navigation.meetingNavigationPath.value().isEmpty());
        // Escape also cleared the primary, so the first Down starts again at a and the second
        // reaches b.
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Down);
        // Key_Enter is the keypad's key and differs from Key_Return in both code and modifier, yet
        // it has to open the selected meeting just the same.
        bed.key(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(bed.navigation.meetingNavigationPath.value(), QList<QUuid>({bed.id("b")}));
    }

    void ctrlOOpensThePrimaryOnly() {
        MeetingsListTestbed bed({"a", "b", "c"});
        bed.show();
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Down, Qt::ShiftModifier);
        bed.key(Qt::Key_O, Qt::ControlModifier);
        // With {a b} selected and b as primary, the path holds b alone: opening never pushes one
        // page per selected meeting.
        QCOMPARE(bed.navigation.meetingNavigationPath.value(), QList<QUuid>({bed.id("b")}));
    }

    void deleteAsksAndReturnConfirms() {
        MeetingsListTestbed bed({"a", "b", "c"});
        bed.show();
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Backspace);
        QVERIFY(bed.list().showDeleteConfirmation());
        // The IDs to delete are held while the alert is up; nothing leaves the list until it is
        // confirmed.
        QCOMPARE(bed.names(bed.list().pendingDeletionIDs()), QStringLiteral("b"));
        auto* alert = bed.list().deleteAlert();
        QVERIFY(QTest::qWaitForWindowExposed(alert));
        // Shift+Return is not a confirmation; Return is, though no button is the default.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
        // Pending events are run before the check, so an alert that was closing late would be
        // noticed here.
        MeetingsListTestbed::settle();
        QVERIFY(bed.list().showDeleteConfirmation());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        MeetingsListTestbed::settle();
        QVERIFY(!bed.list().showDeleteConfirmation());
        QTRY_COMPARE(bed.names(bed.list().listedMeetingIDs()), QStringLiteral("a c"));
        // The selection passes to c, the meeting that followed the deleted one, so that the next
        // key has a row to start from.
        QCOMPARE(bed.selection(), QStringLiteral("{c} c c"));
        // Once the alert is gone, the keyboard must be on a control that a screen reader can name.
        QVERIFY(!focusedNameIn(bed.list().window()).isEmpty());
    }

    void escapeCancelsTheAlert() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        bed.key(Qt::Key_Down);
        // The Delete key raises the same alert as Backspace does in the test above.
        bed.key(Qt::Key_Delete);
        auto* alert = bed.list().deleteAlert();
        QVERIFY(QTest::qWaitForWindowExposed(alert));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        MeetingsListTestbed::settle();
        QVERIFY(!bed.list().showDeleteConfirmation());
        // Both meetings are still listed, so Escape closed the alert without carrying out the
        // pending deletion.
        QCOMPARE(bed.names(bed.list().listedMeetingIDs()), QStringLiteral("a b"));
        QVERIFY(!focusedNameIn(bed.list().window()).isEmpty());
    }

    void deleteWithNothingSelectedPassesThrough() {
        MeetingsListTestbed bed({"a"});
        bed.show();
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Escape);
        // Down followed by Escape leaves an empty selection, and Delete must not ask about
        // deleting zero meetings.
        bed.key(Qt::Key_Delete);
        QVERIFY(!bed.list().showDeleteConfirmation());
    }

    void theSearchFieldKeepsItsKeys() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(bed.searchField().hasFocus());
        // Moving to the search field clears the list's focus flag, so the list's own shortcuts
        // stop applying to the keys that follow.
        QVERIFY(!bed.model->isListFocused.value());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
        // The same chord selects every meeting when the list has the keyboard; here it must select
        // the typed text instead.
        bed.key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(bed.searchField().selectedText(), QStringLiteral("xy"));
        // All of "xy" is selected, so one Backspace empties the field. In the list the same key
        // would raise the delete alert, with a still selected.
        bed.key(Qt::Key_Backspace);
        QCOMPARE(bed.searchField().text(), QString());
        QVERIFY(!bed.list().showDeleteConfirmation());
        QCOMPARE(bed.selection(), QStringLiteral("{a} a a"));
        // Down leaves the field for the list without moving the selection.
        bed.key(Qt::Key_Down);
        QVERIFY(bed.rows().hasFocus());
        QCOMPARE(bed.selection(), QStringLiteral("{a} a a"));
    }

    void clicks() {
        MeetingsListTestbed bed({"a", "b", "c", "d"});
        bed.show();
        // Shift-click with nothing selected selects only the clicked row.
        bed.click("b", Qt::ShiftModifier);
        QCOMPARE(bed.selection(), QStringLiteral("{b} b b"));
        QVERIFY(bed.rows().hasFocus());
        // The range runs from the anchor b to the clicked d and takes in c between them. The
        // primary moves to d and the anchor stays.
        bed.click("d", Qt::ShiftModifier);
        QCOMPARE(bed.selection(), QStringLiteral("{b c d} d b"));
        // Ctrl-click adds a to the set and makes it both primary and anchor.
        bed.click("a", Qt::ControlModifier);
        QCOMPARE(bed.selection(), QStringLiteral("{a b c d} a a"));
        // Taking c out leaves primary and anchor at a, since c was neither of them.
        bed.click("c", Qt::ControlModifier);
        QCOMPARE(bed.selection(), QStringLiteral("{a b d} a a"));
        bed.click("c");
        QCOMPARE(bed.selection(), QStringLiteral("{c} c c"));
        // Ctrl-click on the only selected meeting empties the selection.
        bed.click("c", Qt::ControlModifier);
        QCOMPARE(bed.selection(), QStringLiteral("{} - -"));
    }

    void theHoveredRowsButtonOffersItsActions() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        const QRect row = bed.rows().rowRect(bed.id("b"));
        // The pointer over the row shows its button at once, fading in.
        QTest::mouseMove(bed.rows().viewport(), row.center());
        const QRect button = MeetingsListDelegate::actionsButtonRect(row);
        // The button's rectangle is worked out from the row by the delegate, so the click goes to
        // the viewport at that point and not to a child widget.
        QTest::mouseClick(bed.rows().viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
        QMenu* menu = nullptr;
        // The menu may appear only after further events, so the lookup and assignment are repeated
        // on each try until a menu is found.
        QTRY_VERIFY((menu = bed.list().findChild<QMenu*>(QStringLiteral("rowActionsMenu"))));
        QStringList items;
        for (auto* action : menu->actions())
            items.append(action->text());
        QCOMPARE(items, QStringList({"Rename", "Delete"}));
        // The button is no click on the row.
        MeetingsListTestbed::settle();
        QCOMPARE(bed.selection(), QStringLiteral("{} - -"));
        // Nothing is selected, so the deletion can only take its target from the row whose button
        // was clicked.
        menu->actions().last()->trigger();
        QCOMPARE(bed.names(bed.list().pendingDeletionIDs()), QStringLiteral("b"));
    }

    void theContextMenuOfASelectedRowActsForTheSelection() {
        MeetingsListTestbed bed({"a", "b", "c", "d"});
        bed.show();
        bed.model->selectAll();
        // From all four selected, this toggles d out as a Ctrl-click would and leaves {a b c}. The
        // list of IDs passed along is in the order shown on screen.
        bed.model->handleClick(bed.id("d"), false, true, bed.list().listedMeetingIDs());
        const QRect row = bed.rows().rowRect(bed.id("b"));
        // The event needs the same point twice: in viewport coordinates to find the row, and in
        // global ones to place the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, row.center(), bed.rows().viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(bed.rows().viewport(), &event);
        auto* menu = bed.list().findChild<QMenu*>(QStringLiteral("rowActionsMenu"));
        QVERIFY(menu);
        // The clicked row b is one of the three selected, so the menu acts for all of them. Rename
        // works on a single meeting and is left out.
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Delete 3 Meetings"));
        menu->actions().first()->trigger();
        QCOMPARE(bed.names(bed.list().pendingDeletionIDs()), QStringLiteral("a b c"));
    }

    void arrowsScrollTheSelectionIntoView() {
        QStringList names;
        for (int i = 0; i < 40; ++i)
            names.append(QStringLiteral("m%1").arg(i));
        MeetingsListTestbed bed(names);
        bed.show();
        // This press only selects m0; the 30 in the loop then lead to m30.
        bed.key(Qt::Key_Down);
        for (int i = 0; i < 30; ++i)
            bed.key(Qt::Key_Down);
        QCOMPARE(bed.name(bed.model->primarySelectedMeetingID.value()), QStringLiteral("m30"));
        // Scrolling may be animated, so the whole row is given time to come inside the viewport.
        QTRY_VERIFY(bed.rows().viewport()->rect().contains(bed.rows().rowRect(bed.id("m30"))));
        // A click does not scroll.
        const int scrolled = bed.rows().verticalScrollBar()->value();
        bed.click("m29");
        // A scroll would be under way by now: wait until the list is still.
        QTRY_VERIFY(std::ranges::none_of(bed.rows().findChildren<QAbstractAnimation*>(), [](const auto* animation) {
            return animation->state() == QAbstractAnimation::Running;
        }));
        QCOMPARE(bed.rows().verticalScrollBar()->value(), scrolled);
    }

    // Renaming needs no pointer: the Menu key or Shift+F10 opens the selected
    // row's menu beside the row, with its first item under the keyboard.
    void theMenuKeyOpensTheSelectedRowsActionsAtTheRow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // The key column is declared as int, so the enum values are cast to match; QFETCH fails if
        // the types differ.
        QTest::newRow("Menu") << int(Qt::Key_Menu) << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }
    void theMenuKeyOpensTheSelectedRowsActionsAtTheRow() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        MeetingsListTestbed bed({"a", "b", "c"});
        bed.show();
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Down);
        bed.key(key, modifiers);
        QMenu* menu = nullptr;
        // Finding the menu is not enough: its position is compared next, so it must be visible as
        // well.
        QTRY_VERIFY((menu = bed.list().findChild<QMenu*>(QStringLiteral("rowActionsMenu"))) && menu->isVisible());
        const QRect row = bed.rows().rowRect(bed.id("b"));
        const QPoint rowTop = bed.rows().viewport()->mapToGlobal(row.topLeft());
        // The menu is expected at the row's bottom edge, give or take one row height. For a row 50
        // high with its top at 200, a menu top from 200 to 300 passes, while one placed at a
        // distant pointer does not.
        QVERIFY2(std::abs(menu->geometry().top() - (rowTop.y() + row.height())) <= row.height(),
                 qPrintable(QStringLiteral("menu at %1, row at %2").arg(menu->geometry().top()).arg(rowTop.y())));
        QCOMPARE(menu->activeAction(), menu->actions().first());
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Rename"));
        // The first item is already active, so Return alone chooses Rename without an arrow key
        // first.
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<RenameMeetingView*>(bed.list().renameSheet()));
        QCOMPARE(qobject_cast<RenameMeetingView*>(bed.list().renameSheet())->newTitle(), QStringLiteral("b"));
    }

    void f2RenamesTheSelectedMeeting() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        // With nothing selected F2 has no meeting to rename, so no sheet may open.
        bed.key(Qt::Key_F2);
        QVERIFY(!bed.list().renameSheet());
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_F2);
        auto* sheet = qobject_cast<RenameMeetingView*>(bed.list().renameSheet());
        QVERIFY(sheet);
        QCOMPARE(sheet->newTitle(), QStringLiteral("b"));
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        sheet->activateWindow();
        auto* field = sheet->findChild<QLineEdit*>();
        QTRY_VERIFY(field->hasFocus());
        sheet->setNewTitle(QStringLiteral("Retro"));
        QTest::keyClick(field, Qt::Key_Return);
        // The new title is looked for in the model, not in the sheet, and with retries because
        // saving need not be finished when the key press returns.
        QTRY_VERIFY(std::ranges::any_of(bed.model->meetings.value(),
                                        [](const Note& note) { return note.title == QStringLiteral("Retro"); }));
        // A closed sheet may be gone already or still exist hidden; either counts as closed.
        QTRY_VERIFY(!bed.list().renameSheet() || !bed.list().renameSheet()->isVisible());
        QVERIFY(!focusedNameIn(bed.list().window()).isEmpty());
    }

    void f2WithSeveralSelectedOpensNoSheet() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Down, Qt::ShiftModifier);
        bed.key(Qt::Key_F2);
        // A title belongs to one meeting, so with {a b} selected F2 does not fall back to the
        // primary b.
        QVERIFY(!bed.list().renameSheet());
    }

    // The alert opens with Delete marked as the default and holding the focus;
    // Tab to Cancel moves the mark, and Return then cancels.
    void theAlertsDefaultIsMarkedAndFollowsTheKeyboard() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_Delete);
        auto* alert = qobject_cast<QMessageBox*>(bed.list().deleteAlert());
        QVERIFY(alert);
        QVERIFY(QTest::qWaitForWindowExposed(alert));
        auto* remove = alert->defaultButton();
        QVERIFY(remove);
        QCOMPARE(remove->text(), QStringLiteral("Delete"));
        QTRY_VERIFY(remove->hasFocus());
        // Cancel is found through its role as the button Escape presses, not through its text.
        auto* cancel = qobject_cast<QPushButton*>(alert->escapeButton());
        QTest::keyClick(remove, Qt::Key_Tab);
        QTRY_VERIFY(cancel->hasFocus());
        // Both buttons are checked, because a mark left on Delete would show one button as the
        // default while Return pressed the other.
        QVERIFY(cancel->isDefault());
        QVERIFY(!remove->isDefault());
        QTest::keyClick(cancel, Qt::Key_Return);
        MeetingsListTestbed::settle();
        QVERIFY(!bed.list().showDeleteConfirmation());
        QCOMPARE(bed.names(bed.list().listedMeetingIDs()), QStringLiteral("a b"));
        QVERIFY(!focusedNameIn(bed.list().window()).isEmpty());
    }

    void keysInTheRenameSheetNeverReachTheList() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        bed.key(Qt::Key_Down);
        // The sheet is opened through the setter, so the test does not depend on F2 or the menu.
        bed.list().setMeetingIDToRename(bed.id("a"));
        auto* sheet = qobject_cast<RenameMeetingView*>(bed.list().renameSheet());
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QApplication::setActiveWindow(sheet);
        auto* field = sheet->findChild<QLineEdit*>();
        field->setFocus();
        QVERIFY(!bed.model->isListFocused.value());
        // Any key that got through would leave a trace: Down would move the selection to b, Delete
        // would raise the alert, Escape would empty the selection and Return would open a.
        for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Delete, Qt::Key_Escape, Qt::Key_Return})
            QTest::keyClick(field, Qt::Key(key));
        // In the list Ctrl+F would move the keyboard to the search field and Ctrl+O would open a;
        // the last two checks below cover these.
        QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_O, Qt::ControlModifier);
        MeetingsListTestbed::settle();
        QCOMPARE(bed.selection(), QStringLiteral("{a} a a"));
        QVERIFY(!bed.list().showDeleteConfirmation());
        QVERIFY(bed.navigation.meetingNavigationPath.value().isEmpty());
        QVERIFY(!bed.searchField().hasFocus());
    }

    void keysPassWhileAMeetingIsShown() {
        MeetingsListTestbed bed({"a", "b"});
        bed.show();
        bed.key(Qt::Key_Down);
        // Only the flag is set, with a still selected and the list still in the window, so the
        // flag alone must make the list let its keys pass.
        bed.navigation.isMeetingDetailPresented = true;
        bed.key(Qt::Key_Down);
        bed.key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(bed.selection(), QStringLiteral("{a} a a"));
        QVERIFY(!bed.searchField().hasFocus());
    }
};

// Creates the application object that widgets need and runs the private slots. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_MeetingsListKeys)
#include "tst_MeetingsListKeys.moc"
