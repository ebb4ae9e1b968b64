/*
 * Gives MeetingsKeyTable::action a key, its modifiers and a State of the list, and compares the
 * one Action that comes back. The states start from focused() or unfocused() and have single flags
 * turned by with(), so that a row's result can be traced to the flag it changes. keyTable_data()
 * holds the cases and keyTable() runs once for each. No widget or key event takes part: the rows
 * fix which action is chosen, not how it is carried out.
 */
#include "ui/meetings/MeetingsKeyTable.h"

#include <QTest>

using Action = MeetingsKeyTable::Action;
using State = MeetingsKeyTable::State;

// QTest columns store their values as meta-types, so both types must be declared before addColumn
// and QFETCH use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(State)

namespace {
// The list with focus, a selection and something listed: the usual state.
State focused() {
    // The flags not set below keep what State starts with, and the rows count on those being off:
    // were detailPresented on, Down would pass instead of moving.
    State state;
    state.focused = true;
    state.anyListed = true;
    state.hasSelection = true;
    return state;
}
// Differs from focused() in the one flag only; something is still listed and selected.
State unfocused() {
    State state = focused();
    state.focused = false;
    return state;
}
// Works on a copy, so the state passed in stays as it was and calls can be nested, as for `empty`
// below. The pointer to member picks the flag to set.
State with(State state, bool State::*flag, bool value) {
    state.*flag = value;
    return state;
}
} // namespace

// Which keys the list takes, and what it does with them, in every state the
// list can be in when a key arrives.
class tst_MeetingsKeyTable : public QObject {
    Q_OBJECT
private slots:
    void keyTable_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<State>("state");
        QTest::addColumn<Action>("expected");
        const auto none = Qt::KeyboardModifiers(Qt::NoModifier);
        const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        const auto keypad = Qt::KeyboardModifiers(Qt::KeypadModifier);
        // The detail, alert and nothingSelected states keep the list's focus, so a key that would
        // act on the focused list shows whether the other flag outranks it.
        const State detail = with(focused(), &State::detailPresented, true);
        const State alert = with(focused(), &State::alertShown, true);
        // Editing means the search field is active and the list is without focus.
        const State editing = with(unfocused(), &State::searchFieldActive, true);
        // Without focus, so that Down would move the focus into the list if something were listed.
        const State empty = with(with(unfocused(), &State::anyListed, false), &State::hasSelection, false);
        const State nothingSelected = with(focused(), &State::hasSelection, false);

        // The same three keys on plain focused() give moveDown, focusSearchField and openSelected;
        // a presented detail turns all of them into passOn.
        QTest::newRow("detail presented: Down passes") << int(Qt::Key_Down) << none << detail << Action::passOn;
        QTest::newRow("detail presented: Ctrl+F passes") << int(Qt::Key_F) << ctrl << detail << Action::passOn;
        QTest::newRow("detail presented: Return passes") << int(Qt::Key_Return) << none << detail << Action::passOn;

        // With the alert up, Return belongs to the question: it confirms the deletion instead of
        // opening the selected meeting.
        QTest::newRow("alert: Return confirms") << int(Qt::Key_Return) << none << alert << Action::confirmDelete;
        QTest::newRow("alert: keypad Enter confirms")
            << int(Qt::Key_Enter) << keypad << alert << Action::confirmDelete;
        // Shift+Return is swallowed under the alert, with or without a focused button, whereas
        // without the alert it is passed on.
        QTest::newRow("alert: Shift+Return is dropped") << int(Qt::Key_Return) << shift << alert << Action::swallow;
        QTest::newRow("alert: Shift+Return on a focused button is dropped")
            << int(Qt::Key_Return) << shift << with(alert, &State::alertButtonFocused, true) << Action::swallow;
        // Without the alert, Escape would clear the selection, Ctrl+F would focus the search field
        // and Down would move; here none of them may act on the list behind it.
        QTest::newRow("alert: Escape passes") << int(Qt::Key_Escape) << none << alert << Action::passOn;
        QTest::newRow("alert: Ctrl+F passes") << int(Qt::Key_F) << ctrl << alert << Action::passOn;
        QTest::newRow("alert: Down passes") << int(Qt::Key_Down) << none << alert << Action::passOn;
        // The focused button takes Return itself: Cancel cancels, Delete deletes.
        QTest::newRow("alert: Return on a focused button passes")
            << int(Qt::Key_Return) << none << with(alert, &State::alertButtonFocused, true) << Action::passOn;

        // Ctrl+F needs neither the list's focus nor an idle search field; the detail and the alert
        // are what stop it. Ctrl+A and Ctrl+O, in contrast, need the focus.
        QTest::newRow("Ctrl+F focused") << int(Qt::Key_F) << ctrl << focused() << Action::focusSearchField;
        QTest::newRow("Ctrl+F unfocused") << int(Qt::Key_F) << ctrl << unfocused() << Action::focusSearchField;
        QTest::newRow("Ctrl+F while editing") << int(Qt::Key_F) << ctrl << editing << Action::focusSearchField;
        // Modifiers must match exactly: one more Shift and the shortcut is no longer the list's.
        QTest::newRow("Ctrl+Shift+F passes") << int(Qt::Key_F) << (ctrl | shift) << focused() << Action::passOn;
        QTest::newRow("Ctrl+A focused") << int(Qt::Key_A) << ctrl << focused() << Action::selectAll;
        QTest::newRow("Ctrl+A unfocused passes") << int(Qt::Key_A) << ctrl << unfocused() << Action::passOn;
        QTest::newRow("Ctrl+O focused") << int(Qt::Key_O) << ctrl << focused() << Action::openSelected;
        QTest::newRow("Ctrl+O while editing passes") << int(Qt::Key_O) << ctrl << editing << Action::passOn;
        QTest::newRow("Ctrl+Down passes") << int(Qt::Key_Down) << ctrl << focused() << Action::passOn;

        QTest::newRow("Down from outside focuses") << int(Qt::Key_Down) << none << unfocused() << Action::focusList;
        // Shift does not extend anything yet: an arrow from outside only brings the focus in, and
        // extending starts with the next press.
        QTest::newRow("Shift+Up from outside focuses") << int(Qt::Key_Up) << shift << unfocused() << Action::focusList;
        QTest::newRow("Down while editing passes") << int(Qt::Key_Down) << none << editing << Action::passOn;
        // Only focusUsesArrows differs from the row that focuses the list, so a widget with its
        // own use for arrows keeps them.
        QTest::newRow("Down in another list passes")
            << int(Qt::Key_Down) << none << with(unfocused(), &State::focusUsesArrows, true) << Action::passOn;
        QTest::newRow("Down with nothing listed passes") << int(Qt::Key_Down) << none << empty << Action::passOn;
        QTest::newRow("Down focused") << int(Qt::Key_Down) << none << focused() << Action::moveDown;
        QTest::newRow("Up focused") << int(Qt::Key_Up) << none << focused() << Action::moveUp;
        // The keypad flag is ignored for arrows, so this equals a plain Up; Alt and Meta, below,
        // are not ignored.
        QTest::newRow("keypad Up focused") << int(Qt::Key_Up) << keypad << focused() << Action::moveUp;
        QTest::newRow("Shift+Down focused") << int(Qt::Key_Down) << shift << focused() << Action::extendDown;
        QTest::newRow("Shift+Up focused") << int(Qt::Key_Up) << shift << focused() << Action::extendUp;
        QTest::newRow("Alt+Down passes") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier)
                                         << focused() << Action::passOn;
        QTest::newRow("Meta+Up passes") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::MetaModifier) << focused()
                                        << Action::passOn;

        QTest::newRow("Return focused opens") << int(Qt::Key_Return) << none << focused() << Action::openSelected;
        QTest::newRow("keypad Enter focused opens")
            << int(Qt::Key_Enter) << keypad << focused() << Action::openSelected;
        // The answer is still openSelected, though there is nothing to open: hasSelection does not
        // matter for Return or Escape, while Delete and the Menu key pass without a selection.
        QTest::newRow("Return with nothing selected is swallowed")
            << int(Qt::Key_Return) << none << nothingSelected << Action::openSelected;
        QTest::newRow("Return unfocused passes") << int(Qt::Key_Return) << none << unfocused() << Action::passOn;
        QTest::newRow("Shift+Return passes") << int(Qt::Key_Return) << shift << focused() << Action::passOn;
        QTest::newRow("Backspace deletes") << int(Qt::Key_Backspace) << none << focused() << Action::requestDelete;
        QTest::newRow("Delete deletes") << int(Qt::Key_Delete) << none << focused() << Action::requestDelete;
        QTest::newRow("Delete with nothing selected passes")
            << int(Qt::Key_Delete) << none << nothingSelected << Action::passOn;
        QTest::newRow("Shift+Delete passes") << int(Qt::Key_Delete) << shift << focused() << Action::passOn;
        QTest::newRow("Delete unfocused passes") << int(Qt::Key_Delete) << none << unfocused() << Action::passOn;
        QTest::newRow("Escape clears") << int(Qt::Key_Escape) << none << focused() << Action::clearSelection;
        QTest::newRow("Escape with nothing selected is swallowed")
            << int(Qt::Key_Escape) << none << nothingSelected << Action::clearSelection;
        QTest::newRow("Shift+Escape passes") << int(Qt::Key_Escape) << shift << focused() << Action::passOn;
        QTest::newRow("Escape unfocused passes") << int(Qt::Key_Escape) << none << unfocused() << Action::passOn;
        QTest::newRow("a letter passes") << int(Qt::Key_B) << none << focused() << Action::passOn;

        // The base state leaves canRenameSelected off even though something is selected. F2 looks
        // at this flag, so a selection alone is not enough to rename.
        const State renamable = with(focused(), &State::canRenameSelected, true);
        QTest::newRow("Menu key shows the row's actions")
            << int(Qt::Key_Menu) << none << focused() << Action::showRowActions;
        QTest::newRow("Shift+F10 shows the row's actions")
            << int(Qt::Key_F10) << shift << focused() << Action::showRowActions;
        // F10 counts only together with Shift, and the Menu key is tested without modifiers.
        QTest::newRow("F10 alone passes") << int(Qt::Key_F10) << none << focused() << Action::passOn;
        QTest::newRow("Menu key with nothing selected passes")
            << int(Qt::Key_Menu) << none << nothingSelected << Action::passOn;
        QTest::newRow("Menu key unfocused passes") << int(Qt::Key_Menu) << none << unfocused() << Action::passOn;
        QTest::newRow("Shift+F10 while editing passes") << int(Qt::Key_F10) << shift << editing << Action::passOn;
        QTest::newRow("F2 renames") << int(Qt::Key_F2) << none << renamable << Action::renameSelected;
        QTest::newRow("F2 with several selected passes") << int(Qt::Key_F2) << none << focused() << Action::passOn;
        // Clears the focus but keeps canRenameSelected, so the missing focus alone makes F2 pass.
        QTest::newRow("F2 unfocused passes")
            << int(Qt::Key_F2) << none << with(renamable, &State::focused, false) << Action::passOn;
        QTest::newRow("Shift+F2 passes") << int(Qt::Key_F2) << shift << renamable << Action::passOn;
    }
    void keyTable() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(State, state);
        QFETCH(Action, expected);
        // Everything the decision depends on is in these three arguments; a new condition needs a
        // flag in State and rows above for it both on and off.
        QCOMPARE(MeetingsKeyTable::action(key, modifiers, state), expected);
    }
};

// Runs without any application object, so action() must not come to depend on one, for example by
// asking which widget has the focus.
QTEST_APPLESS_MAIN(tst_MeetingsKeyTable)
#include "tst_MeetingsKeyTable.moc"
