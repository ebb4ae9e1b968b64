#pragma once

#include <Qt>

// What a key press does to the meetings list, decided from the key and the
// list's state alone. The list's key filter first asks it without acting (to
// claim a key before the menus' shortcuts see it) and then acts on the press.
//
// Modifiers are read through the mask Shift, Ctrl, Alt and Meta; the keypad
// flag is outside the mask, so keypad Enter counts as Enter without modifiers.
// Ctrl plays the part of the command key.
namespace MeetingsKeyTable {
enum class Action {
    passOn,
    // Taken and dropped: Return with a modifier in the delete alert, which the
    // alert's focused button would otherwise take as Return.
    swallow,
    confirmDelete,
    focusSearchField,
    selectAll,
    openSelected,
    focusList,
    moveUp,
    moveDown,
    extendUp,
    extendDown,
    requestDelete,
    clearSelection,
    // The Menu key or Shift+F10: the primary selected row's actions, at the row.
    showRowActions,
    // F2: the rename sheet for the primary selected meeting.
    renameSelected,
};

struct State {
    bool detailPresented = false;
    bool alertShown = false;
    // A button of the delete alert has the keyboard, and takes Return itself.
    bool alertButtonFocused = false;
    // The list has keyboard focus.
    bool focused = false;
    bool searchFieldActive = false;
    // Another control has the keyboard and moves with Up and Down itself (the
    // sidebar's tabs, a picker), so the arrows stay with it.
    bool focusUsesArrows = false;
    bool anyListed = false;
    bool hasSelection = false;
    // The row actions of the primary selected meeting offer Rename.
    bool canRenameSelected = false;
};

Action action(int key, Qt::KeyboardModifiers modifiers, const State& state);
} // namespace MeetingsKeyTable
