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
    if (state.alertShown)
        return masked == Qt::NoModifier && isReturn(key) ? Action::confirmDelete : Action::passOn;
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
    if (isArrow(key) && !state.searchFieldActive && !state.focusUsesArrows && state.anyListed && !state.focused)
        return Action::focusList;
    if (isArrow(key) && state.focused)
        return arrowAction(key, shift);
    if (shift || !state.focused)
        return Action::passOn;
    if (isReturn(key))
        return Action::openSelected;
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && state.hasSelection)
        return Action::requestDelete;
    if (key == Qt::Key_Escape)
        return Action::clearSelection;
    return Action::passOn;
}
} // namespace MeetingsKeyTable
