/*
 * Turns a key press into an action through a chain of early returns, so the order of the checks is
 * the order of precedence. An open detail page comes first, then the delete alert, Ctrl shortcuts,
 * arrows, and last the keys that need list focus. It keeps no state, so the same key and state
 * give the same answer however often it is asked.
 */
#include "MeetingsKeyTable.h"

namespace MeetingsKeyTable {
namespace {
constexpr Qt::KeyboardModifiers mask =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
bool isArrow(int key) { return key == Qt::Key_Up || key == Qt::Key_Down; }

Action arrowAction(int key, bool extend) {
    if (key == Qt::Key_Down)
        return extend ? Action::extendDown : Action::moveDown;
    return extend ? Action::extendUp : Action::moveUp;
}
} // namespace

Action action(int key, Qt::KeyboardModifiers modifiers, const State& state) {
    if (state.detailPresented)
        return Action::passOn;
    const auto masked = modifiers & mask;
    if (state.alertShown) {
        if (!isReturn(key))
            return Action::passOn;
        if (masked != Qt::NoModifier)
            return Action::swallow;
        return state.alertButtonFocused ? Action::passOn : Action::confirmDelete;
    }
    // An exact match: Ctrl+Shift+F is not caught here and is passed on below.
    if (masked == Qt::ControlModifier) {
        if (key == Qt::Key_F)
            return Action::focusSearchField;
        if (key == Qt::Key_A && state.focused)
            return Action::selectAll;
        if (key == Qt::Key_O && state.focused)
            return Action::openSelected;
        return Action::passOn;
    }
    if (masked != Qt::NoModifier && masked != Qt::ShiftModifier)
        return Action::passOn;
    const bool shift = masked == Qt::ShiftModifier;
    // The first arrow press only brings focus to the list, with or without Shift; the next one
    // moves.
    if (isArrow(key) && !state.searchFieldActive && !state.focusUsesArrows && state.anyListed && !state.focused)
        return Action::focusList;
    if (isArrow(key) && state.focused)
        return arrowAction(key, shift);
    if (!state.focused)
        return Action::passOn;
    // Must precede the Shift check below, which would pass Shift+F10 on.
    if (state.hasSelection && ((shift && key == Qt::Key_F10) || (!shift && key == Qt::Key_Menu)))
        return Action::showRowActions;
    if (shift)
        return Action::passOn;
    if (key == Qt::Key_F2 && state.canRenameSelected)
        return Action::renameSelected;
    if (isReturn(key))
        return Action::openSelected;
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && state.hasSelection)
        return Action::requestDelete;
    if (key == Qt::Key_Escape)
        return Action::clearSelection;
    return Action::passOn;
}
} // namespace MeetingsKeyTable
