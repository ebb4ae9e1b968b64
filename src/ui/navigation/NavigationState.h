#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QString>
#include <QUuid>

#include <optional>

// The main window's tabs, stored by raw text. Only Meetings and Settings have
// rows in the sidebar; Templates is shown only when something selects it.
namespace Sidebar {
enum class NavigationItem { meetings, templates, settings };
QString rawValue(NavigationItem item);
std::optional<NavigationItem> navigationItem(const QString& rawValue);
} // namespace Sidebar

// The navigation model of the main window: the tab on show, the meeting whose
// screen is on view and one pending meeting command that the application queues
// and the Meetings tab host carries out when it is on screen.
//
// Main thread only. One instance per process, owned by the application.
class NavigationState : public ObservableObject {
public:
    enum class ColumnVisibility { all, automatic, doubleColumn, detailOnly };

    struct PendingMeetingAction {
        enum class Kind { startRecording, stopRecording, openActiveMeetingNotes };
        QUuid id;
        Kind kind;
        bool operator==(const PendingMeetingAction&) const = default;
    };

    NavigationState() = default;
    NavigationState(const NavigationState&) = delete;
    NavigationState& operator=(const NavigationState&) = delete;

    Published<ColumnVisibility> columnVisibility{*this, ColumnVisibility::all};
    Published<Sidebar::NavigationItem> selectedSidebarItem{*this, Sidebar::NavigationItem::meetings};
    Published<bool> refreshListView{*this, false};
    Published<std::optional<QUuid>> presentedMeetingID{*this};
    Published<std::optional<PendingMeetingAction>> pendingMeetingAction{*this};

    // Clears the pending command only when it is the one with this id, so a
    // command queued while an earlier one ran survives the earlier one's clear.
    void clearPendingMeetingAction(const QUuid& id);
    // Selects the Meetings tab, then stores a new command with a fresh id,
    // replacing any command still pending.
    void queuePendingMeetingAction(PendingMeetingAction::Kind kind);
};
