/*
 * Converts sidebar tabs to and from their stored text and manages a single slot for a pending
 * meeting command, filled under a fresh id and cleared by it.
 */
#include "NavigationState.h"

namespace Sidebar {
QString rawValue(NavigationItem item) {
    switch (item) {
    case NavigationItem::meetings:
        return QStringLiteral("Meetings");
    case NavigationItem::templates:
        return QStringLiteral("Templates");
    case NavigationItem::settings:
        return QStringLiteral("Settings");
    }
    return {};
}

std::optional<NavigationItem> navigationItem(const QString& raw) {
    // The match is exact: "Meetings" is found, "meetings" is not. A new tab must join this list
    // too.
    for (auto item : {NavigationItem::meetings, NavigationItem::templates, NavigationItem::settings})
        if (rawValue(item) == raw)
            return item;
    return std::nullopt;
}
} // namespace Sidebar

void NavigationState::clearPendingMeetingAction(const QUuid& id) {
    const auto& pending = pendingMeetingAction.value();
    if (pending && pending->id == id)
        pendingMeetingAction = std::nullopt;
}

void NavigationState::queuePendingMeetingAction(PendingMeetingAction::Kind kind) {
    // Selected first, so whoever reacts to the command finds Meetings already chosen.
    selectedSidebarItem = Sidebar::NavigationItem::meetings;
    pendingMeetingAction = PendingMeetingAction{QUuid::createUuid(), kind};
}
