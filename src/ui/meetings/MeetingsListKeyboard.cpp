/*
 * Turns key presses, clicks and focus changes into selecting, opening, deleting and renaming
 * meetings. A key reaches handleKeyDown() from the key monitor, is described by a set of flags,
 * and the key table picks one action from them; clicks and double clicks arrive as signals from
 * the rows. updateKeyboardHandling() puts up or takes down the monitor and the Find override
 * together, depending on whether a meeting detail is presented. The selection lives in the view
 * model, and scrolling is asked for by signal.
 */
#include "MeetingsListKeyboard.h"

#include "ApplicationKeyMonitor.h"
#include "MeetingRowsView.h"
#include "MeetingsListDialogs.h"
#include "MeetingsKeyTable.h"
#include "MeetingsListDelegate.h"
#include "MeetingsListEditor.h"
#include "MeetingsSearchCommandOverride.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "store/MeetingsViewModel.h"
#include "ui/components/ToolbarSearchField.h"
#include "ui/navigation/MeetingsNavigation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace {
// Controls whose own Up and Down move something in them.
bool usesArrows(QWidget* control) {
    // qobject_cast matches subclasses too and gives null for a null control. Text fields are not
    // counted, so Up and Down in them are still judged by the key table.
    return qobject_cast<QAbstractItemView*>(control) || qobject_cast<QComboBox*>(control) ||
           qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QAbstractSlider*>(control);
}
} // namespace

MeetingsListKeyboard::MeetingsListKeyboard(Parts parts) : m_parts(std::move(parts)) {
    MeetingRowsView* rows = &m_parts.rows;
    ToolbarSearchField* field = &m_parts.searchField;
    connect(rows, &MeetingRowsView::rowClicked, this, &MeetingsListKeyboard::rowClicked);
    connect(rows, &MeetingRowsView::rowDoubleClicked, this, &MeetingsListKeyboard::openMeeting);
    // Tabbing into the list puts the keyboard at a meeting, as an arrow does.
    connect(rows, &MeetingRowsView::tabbedInto, this, &MeetingsListKeyboard::focusList);
    connect(field, &ToolbarSearchField::escapedWhenEmpty, this, &MeetingsListKeyboard::focusList);
    connect(field, &ToolbarSearchField::movedDown, this, &MeetingsListKeyboard::focusList);
    // Only remembered here; handleKeyDown() hands it to the key table as searchFieldActive.
    connect(field, &ToolbarSearchField::editingChanged, this, [this](bool editing) { m_isSearchFieldActive = editing; });
    // While the list is off screen the value is only stored, so a change then can't install the
    // monitor; attach() applies it later.
    m_subscriptions.push_back(m_parts.navigation.isMeetingDetailPresented.subscribe([this](bool presented) {
        m_isMeetingDetailPresented = presented;
        if (m_attached)
            updateKeyboardHandling();
    }));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { trackFocus(now); });
}

MeetingsListKeyboard::~MeetingsListKeyboard() {
    // The menu keeps its own Find item once the list is gone.
    removeKeyboardMonitor();
    withdrawSearchCommandOverride();
}

void MeetingsListKeyboard::attach() {
    m_attached = true;
    updateKeyboardHandling();
    // The focus may have settled before the list came on screen, with no focusChanged to follow,
    // so it is read once here.
    trackFocus(QApplication::focusWidget());
}

void MeetingsListKeyboard::detach() {
    m_attached = false;
    removeKeyboardMonitor();
    withdrawSearchCommandOverride();
    // Cleared directly, as trackFocus() would ask where the focus is and the rows may still have
    // it. The view model's copy has to change with the flag.
    m_listFocused = false;
    m_parts.viewModel.isListFocused = false;
}

void MeetingsListKeyboard::updateKeyboardHandling() {
    if (m_isMeetingDetailPresented) {
        removeKeyboardMonitor();
        withdrawSearchCommandOverride();
    } else {
        installKeyboardMonitor();
        m_parts.searchCommandOverride.install([this] { focusSearchField(); });
    }
}

void MeetingsListKeyboard::installKeyboardMonitor() {
    if (m_keyboardMonitor)
        return;
    m_keyboardMonitor = std::make_unique<ApplicationKeyMonitor>(
        [this](QWidget* receiver, const QKeyEvent& event, bool perform) {
            return handleKeyDown(receiver, event, perform);
        });
}

void MeetingsListKeyboard::removeKeyboardMonitor() {
    m_keyboardMonitor.reset();
}

void MeetingsListKeyboard::withdrawSearchCommandOverride() {
    m_parts.searchCommandOverride.clearTrigger();
    m_parts.searchCommandOverride.uninstall();
}

bool MeetingsListKeyboard::isOwnKeyTarget(QWidget* receiver) const {
    // Keys typed in another window or dialog (the rename sheet among them) are
    // never the list's; the delete alert's are, as Return there confirms.
    const QWidget* target = receiver->window();
    const QWidget* alert = m_parts.dialogs.deleteAlert();
    return target == m_parts.screen.window() || (alert && target == alert);
}

// Returns whether the key is the list's. With `perform` false nothing is carried out and only that
// answer is given, so the state must be built without side effects.
bool MeetingsListKeyboard::handleKeyDown(QWidget* receiver, const QKeyEvent& event, bool perform) {
    if (!isOwnKeyTarget(receiver))
        return false;
    MeetingsViewModel& model = m_parts.viewModel;
    MeetingsKeyTable::State state;
    state.detailPresented = m_isMeetingDetailPresented;
    state.alertShown = m_parts.editor.showDeleteConfirmation();
    // isOwnKeyTarget() let through only the screen's window and the alert, so a button outside the
    // screen's window belongs to the alert.
    state.alertButtonFocused = qobject_cast<QAbstractButton*>(receiver) && receiver->window() != m_parts.screen.window();
    state.focused = m_listFocused;
    state.searchFieldActive = m_isSearchFieldActive;
    // The rows are exempt whatever their base class, so that arrows pressed in them can move the
    // selection.
    state.focusUsesArrows = receiver != &m_parts.rows && usesArrows(receiver);
    state.anyListed = !m_parts.listedMeetingIDs().isEmpty();
    state.hasSelection = !model.selectedMeetingIDs.value().isEmpty();
    const auto atKeyboard = selectedMeetingAtKeyboard();
    // Renaming needs exactly one target. With three meetings selected and the keyboard at one of
    // them, actionTargetIDs() gives all three and the flag is false.
    state.canRenameSelected = atKeyboard && m_parts.editor.actionTargetIDs(*atKeyboard).size() == 1;
    using Action = MeetingsKeyTable::Action;
    const Action action = MeetingsKeyTable::action(event.key(), event.modifiers(), state);
    if (action == Action::passOn || !perform)
        return action != Action::passOn;
    switch (action) {
    case Action::confirmDelete:
        confirmDelete();
        break;
    case Action::focusSearchField:
        focusSearchField();
        break;
    case Action::selectAll:
        model.selectAll();
        break;
    case Action::openSelected:
        openSelectedMeeting();
        break;
    case Action::focusList:
        focusList();
        break;
    case Action::moveUp:
    case Action::moveDown:
    case Action::extendUp:
    case Action::extendDown: {
        // Four actions share one step: extendUp, for example, gives a step of -1 with `extend`
        // true, moveDown a step of 1 with it false.
        const bool down = action == Action::moveDown || action == Action::extendDown;
        const bool extend = action == Action::extendUp || action == Action::extendDown;
        model.moveSelection(m_parts.listedMeetingIDs(), down ? 1 : -1, extend);
        requestScrollToSelection();
        break;
    }
    case Action::requestDelete:
        m_parts.editor.requestDelete(model.selectedMeetingIDs.value());
        break;
    case Action::clearSelection:
        model.clearSelection();
        break;
    case Action::showRowActions:
        showRowActions();
        break;
    case Action::renameSelected:
        // The meeting found before the switch, so the one renamed is the one canRenameSelected was
        // judged by.
        m_parts.editor.setMeetingIDToRename(atKeyboard);
        break;
    // passOn has already returned above. swallow does nothing, yet the key is still reported as
    // taken.
    case Action::passOn:
    case Action::swallow:
        break;
    }
    return true;
}

void MeetingsListKeyboard::showRowActions() {
    const auto id = selectedMeetingAtKeyboard();
    if (!id)
        return;
    MeetingRowsView& rows = m_parts.rows;
    rows.scrollRowIntoView(*id);
    // Where the row's own button would open it, kept on screen while the row scrolls in.
    const QRect button = MeetingsListDelegate::actionsButtonRect(rows.rowRect(*id));
    QPoint at = button.bottomLeft() + QPoint(0, 4);
    // Only the height is limited. In a viewport 600 high, a row still below it whose menu would
    // open at 750 opens it at 600, and one above it at -30 opens it at 0.
    at.setY(std::clamp(at.y(), 0, rows.viewport()->height()));
    m_parts.dialogs.showRowActions(*id, rows.viewport()->mapToGlobal(at), true);
}

void MeetingsListKeyboard::confirmDelete() {
    // The alert can go first: the editor's pending meetings are kept apart from the confirmation
    // flag, which is all that deleteConfirmationClosed() resets.
    m_parts.dialogs.dismissDeleteConfirmation();
    m_parts.editor.performDelete();
}

void MeetingsListKeyboard::setListFocus(bool focused) {
    MeetingRowsView& rows = m_parts.rows;
    if (focused)
        rows.setFocus(Qt::OtherFocusReason);
    else if (rows.hasFocus())
        rows.clearFocus();
    // Focus cannot go to a list that is not on screen; the actual focus decides.
    trackFocus(QApplication::focusWidget());
}

// Called by focusChanged and again by setListFocus(), so comparing first keeps the view model from
// being written twice for one change. `now` is null when no widget has the focus, which counts as
// not focused.
void MeetingsListKeyboard::trackFocus(QWidget* now) {
    const bool focused = now == &m_parts.rows;
    if (focused == m_listFocused)
        return;
    m_listFocused = focused;
    m_parts.viewModel.isListFocused = focused;
}

// Reached from both the key table and the Find override. Under a meeting detail the field is
// covered, so the request is dropped.
void MeetingsListKeyboard::focusSearchField() {
    if (m_isMeetingDetailPresented)
        return;
    setListFocus(false);
    m_parts.searchField.requestFocus();
}

void MeetingsListKeyboard::focusList() {
    setListFocus(true);
    MeetingsViewModel& model = m_parts.viewModel;
    // An existing selection is kept. With none, the first listed meeting is selected, so the
    // arrows have a starting point; an empty list passes on no meeting at all.
    if (model.selectedMeetingIDs.value().isEmpty()) {
        const auto listed = m_parts.listedMeetingIDs();
        model.selectMeeting(listed.isEmpty() ? std::nullopt : std::optional(listed.first()));
    }
    requestScrollToSelection();
}

std::optional<QUuid> MeetingsListKeyboard::selectedMeetingAtKeyboard() const {
    const MeetingsViewModel& model = m_parts.viewModel;
    if (const auto primary = model.primarySelectedMeetingID.value())
        return primary;
    const auto ordered = model.orderedSelectedMeetingIDs();
    return ordered.isEmpty() ? std::nullopt : std::optional(ordered.first());
}

void MeetingsListKeyboard::requestScrollToSelection() {
    emit scrollRequested(selectedMeetingAtKeyboard());
}

void MeetingsListKeyboard::rowClicked(const QUuid& id, Qt::KeyboardModifiers modifiers) {
    // The modifiers are read now and carried as plain values, since the keys may be released
    // before the next turn. The timer is bound to this object, so the click is dropped if the
    // object goes first.
    const bool shift = modifiers & Qt::ShiftModifier;
    // Qt reports the Command key as ControlModifier on macOS, and the Control key elsewhere.
    const bool command = modifiers & Qt::ControlModifier;
    // As a tap gesture would, the selection changes on the next turn.
    QTimer::singleShot(0, this, [this, id, shift, command] { handleRowClick(id, shift, command); });
}

void MeetingsListKeyboard::handleRowClick(const QUuid& id, bool shift, bool command) {
    // Focus comes first, so the list already counts as focused when the click changes the
    // selection.
    setListFocus(true);
    m_parts.viewModel.handleClick(id, shift, command, m_parts.listedMeetingIDs());
}

void MeetingsListKeyboard::openMeeting(const QUuid& id) {
    MeetingsViewModel& model = m_parts.viewModel;
    // Opening a meeting inside a multi-selection keeps the selection: with A, B and C selected,
    // opening B leaves all three and only makes B the primary and the anchor. A meeting outside
    // the selection goes through selectMeeting().
    if (model.selectedMeetingIDs.value().contains(id)) {
        model.primarySelectedMeetingID = id;
        model.selectionAnchorMeetingID = id;
    } else {
        model.selectMeeting(id);
    }
    m_parts.notificationCenter.post(CommandNames::MeetingOpened, {{CommandNames::objectKey, QVariant::fromValue(id)}});
    // The path is extended as a copy and assigned whole, which keeps the entries before it. The
    // notification above is posted before this change.
    auto path = m_parts.navigation.meetingNavigationPath.value();
    path.append(id);
    m_parts.navigation.meetingNavigationPath = path;
}

void MeetingsListKeyboard::openSelectedMeeting() {
    if (const auto id = selectedMeetingAtKeyboard())
        openMeeting(*id);
}
