// Keyboard and mouse on the meetings list: the key table through an
// application-wide key monitor, focus moves between the search field and the
// list, clicks, opening a meeting and scrolling the selection into view.
#include "MeetingsListView.h"

#include "ApplicationKeyMonitor.h"
#include "MeetingRowsView.h"
#include "MeetingsListEditor.h"
#include "MeetingsKeyTable.h"
#include "MeetingsSearchCommandOverride.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "store/MeetingsViewModel.h"
#include "ui/components/ToolbarSearchField.h"
#include "ui/navigation/MeetingsNavigation.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

namespace {
// Controls whose own Up and Down move something in them.
bool usesArrows(QWidget* control) {
    return qobject_cast<QAbstractItemView*>(control) || qobject_cast<QComboBox*>(control) ||
           qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QAbstractSlider*>(control);
}
} // namespace

// Either branch may run repeatedly: installKeyboardMonitor returns early when a monitor exists,
// and resetting an empty pointer does nothing. The search override is installed again each time,
// which renews its trigger and lets it pick up a Find item that has entered the menu since.
void MeetingsListView::updateKeyboardHandling() {
    if (m_isMeetingDetailPresented) {
        removeKeyboardMonitor();
        withdrawSearchCommandOverride();
    } else {
        installKeyboardMonitor();
        m_searchCommandOverride->install([this] { focusSearchField(); });
    }
}

void MeetingsListView::installKeyboardMonitor() {
    if (m_keyboardMonitor)
        return;
    m_keyboardMonitor = std::make_unique<ApplicationKeyMonitor>(
        [this](QWidget* receiver, const QKeyEvent& event, bool perform) {
            return handleKeyDown(receiver, event, perform);
        });
}

void MeetingsListView::removeKeyboardMonitor() {
    m_keyboardMonitor.reset();
}

void MeetingsListView::withdrawSearchCommandOverride() {
    m_searchCommandOverride->clearTrigger();
    m_searchCommandOverride->uninstall();
}

bool MeetingsListView::isOwnKeyTarget(QWidget* receiver) const {
    // Keys typed in another window or dialog (the rename sheet among them) are
    // never the list's; the delete alert's are, as Return there confirms.
    const QWidget* target = receiver->window();
    return target == window() || (m_deleteAlert && target == m_deleteAlert);
}

// Returns whether the key belongs to the list and acts on it only when perform is true. With
// perform false the same state and table give the same answer without side effects, so a caller
// can ask first and act later. The receiver is dereferenced and must not be null.
bool MeetingsListView::handleKeyDown(QWidget* receiver, const QKeyEvent& event, bool perform) {
    if (!isOwnKeyTarget(receiver))
        return false;
    MeetingsKeyTable::State state;
    state.detailPresented = m_isMeetingDetailPresented;
    state.alertShown = m_editor->showDeleteConfirmation();
    state.focused = m_focusedTarget == FocusTarget::meetingsList;
    state.searchFieldActive = m_isSearchFieldActive;
    // The rows view is excluded before the class check, so arrows typed in the list itself are not
    // reported as belonging to another control.
    state.focusUsesArrows = receiver != m_rows && usesArrows(receiver);
    state.anyListed = !listedMeetingIDs().isEmpty();
    state.hasSelection = !m_viewModel.selectedMeetingIDs.value().isEmpty();
    using Action = MeetingsKeyTable::Action;
    const Action action = MeetingsKeyTable::action(event.key(), event.modifiers(), state);
    if (action == Action::passOn || !perform)
        return action != Action::passOn;
    switch (action) {
    case Action::confirmDelete:
        // Dismissing lowers the flag and closes the alert but leaves m_pendingDeletionIDs alone,
        // because performDelete reads the meetings from there and clears them itself.
        dismissDeleteConfirmation();
        m_editor->performDelete();
        break;
    case Action::focusSearchField:
        focusSearchField();
        break;
    case Action::selectAll:
        m_viewModel.selectAll();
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
        // Four actions reduce to a direction and a flag: extendUp, for example, becomes a step of
        // -1 with extend true, and moveDown a step of 1 with extend false.
        const bool down = action == Action::moveDown || action == Action::extendDown;
        const bool extend = action == Action::extendUp || action == Action::extendDown;
        m_viewModel.moveSelection(listedMeetingIDs(), down ? 1 : -1, extend);
        // This must follow the move, since it reads the selection to find its target.
        requestScrollToSelection();
        break;
    }
    case Action::requestDelete:
        m_editor->requestDelete(m_viewModel.selectedMeetingIDs.value());
        break;
    case Action::clearSelection:
        m_viewModel.clearSelection();
        break;
    case Action::passOn:
        break;
    }
    return true;
}

// An empty target never equals meetingsList, so it takes the second branch, which clears focus
// only when the rows hold it. Focus that already sits in another widget is left there.
void MeetingsListView::setFocusedTarget(std::optional<FocusTarget> target) {
    if (target == FocusTarget::meetingsList)
        m_rows->setFocus(Qt::OtherFocusReason);
    else if (m_rows->hasFocus())
        m_rows->clearFocus();
    // Focus cannot go to a list that is not on screen; the actual focus decides.
    trackFocus(QApplication::focusWidget());
}

// Derives m_focusedTarget from the widget that really has focus; a null widget counts as the list
// not being focused. The early return keeps isListFocused from being written again when focus
// moves between two widgets outside the list.
void MeetingsListView::trackFocus(QWidget* now) {
    const std::optional<FocusTarget> target =
        now == m_rows ? std::optional(FocusTarget::meetingsList) : std::nullopt;
    if (target == m_focusedTarget)
        return;
    m_focusedTarget = target;
    m_viewModel.isListFocused = target == FocusTarget::meetingsList;
}

void MeetingsListView::focusSearchField() {
    if (m_isMeetingDetailPresented)
        return;
    // The list gives up focus before the field asks for it, so m_focusedTarget is already empty
    // when the request is made.
    setFocusedTarget(std::nullopt);
    m_searchField->requestFocus();
}

// An existing selection is kept. An empty one becomes the first listed meeting, or is set to none
// when nothing is listed, in which case the scroll request below has no target.
void MeetingsListView::focusList() {
    setFocusedTarget(FocusTarget::meetingsList);
    if (m_viewModel.selectedMeetingIDs.value().isEmpty()) {
        const auto listed = listedMeetingIDs();
        m_viewModel.selectMeeting(listed.isEmpty() ? std::nullopt : std::optional(listed.first()));
    }
    requestScrollToSelection();
}

bool MeetingsListView::shouldFocusListFromArrow() const {
    return !m_isSearchFieldActive && !listedMeetingIDs().isEmpty() && m_focusedTarget != FocusTarget::meetingsList;
}

// The target is the primary meeting, or else the first of the ordered selection. With nothing
// selected the stored request is overwritten with none, which drops an earlier one, and no refresh
// is scheduled.
void MeetingsListView::requestScrollToSelection() {
    std::optional<QUuid> target = m_viewModel.primarySelectedMeetingID.value();
    if (!target) {
        const auto ordered = m_viewModel.orderedSelectedMeetingIDs();
        if (!ordered.isEmpty())
            target = ordered.first();
    }
    m_scrollRequestMeetingID = target;
    if (target)
        scheduleRefresh(false);
}

void MeetingsListView::rowClicked(const QUuid& id, Qt::KeyboardModifiers modifiers) {
    // The modifiers are reduced to flags now and carried into the queued call. Qt reports the
    // Command key on macOS as ControlModifier, hence the name of the second flag.
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool command = modifiers & Qt::ControlModifier;
    // As a tap gesture would, the selection changes on the next turn.
    QTimer::singleShot(0, this, [this, id, shift, command] { handleRowClick(id, shift, command); });
}

void MeetingsListView::handleRowClick(const QUuid& id, bool shift, bool command) {
    setFocusedTarget(FocusTarget::meetingsList);
    // The listed order is fetched when the queued click runs, so it matches the rows as they stand
    // then and not as they were at the press.
    m_viewModel.handleClick(id, shift, command, listedMeetingIDs());
}

// A meeting that is already selected becomes the primary one and the anchor without
// selectedMeetingIDs being written here: opening B while A, B and C are selected does not reduce
// the selection to B. Any other meeting goes through selectMeeting.
void MeetingsListView::openMeeting(const QUuid& id) {
    if (m_viewModel.selectedMeetingIDs.value().contains(id)) {
        m_viewModel.primarySelectedMeetingID = id;
        m_viewModel.selectionAnchorMeetingID = id;
    } else {
        m_viewModel.selectMeeting(id);
    }
    m_notificationCenter.post(CommandNames::MeetingOpened, {{CommandNames::objectKey, QVariant::fromValue(id)}});
    // The path is copied, extended and assigned back whole, so the property is written once, with
    // the new meeting at its end.
    auto path = m_navigation.meetingNavigationPath.value();
    path.append(id);
    m_navigation.meetingNavigationPath = path;
}

// Uses the same fallback as requestScrollToSelection, so the meeting opened is the one that would
// be scrolled to. Without a selection nothing happens.
void MeetingsListView::openSelectedMeeting() {
    std::optional<QUuid> id = m_viewModel.primarySelectedMeetingID.value();
    if (!id) {
        const auto ordered = m_viewModel.orderedSelectedMeetingIDs();
        if (!ordered.isEmpty())
            id = ordered.first();
    }
    if (id)
        openMeeting(*id);
}
