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
};

struct State {
    bool detailPresented = false;
    bool alertShown = false;
    // The list has keyboard focus.
    bool focused = false;
    bool searchFieldActive = false;
    // Another control has the keyboard and moves with Up and Down itself (the
    // sidebar's tabs, a picker), so the arrows stay with it.
    bool focusUsesArrows = false;
    bool anyListed = false;
    bool hasSelection = false;
};

Action action(int key, Qt::KeyboardModifiers modifiers, const State& state);
} // namespace MeetingsKeyTable
