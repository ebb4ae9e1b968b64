#pragma once

#include "platform/Subscription.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ApplicationKeyMonitor;
class MeetingRowsView;
class MeetingsListDialogs;
class MeetingsListEditor;
class MeetingsNavigation;
class MeetingsSearchCommandOverride;
class MeetingsViewModel;
class NotificationCenter;
class QKeyEvent;
class QWidget;
class ToolbarSearchField;

// Keyboard and mouse on the meetings list: the key table through an
// application-wide key monitor (the row actions menu and the rename sheet
// among what it opens), and Find through the menu's override, while
// the list is on screen with no meeting over it; focus moves between the search
// field and the list; clicks, opening a meeting, and asking for the selection
// to be scrolled into view.
//
// Main thread only.
class MeetingsListKeyboard : public QObject {
    Q_OBJECT
public:
    // What the keys act on; all of it outlives this object.
    struct Parts {
        QWidget& screen;
        MeetingRowsView& rows;
        ToolbarSearchField& searchField;
        MeetingsSearchCommandOverride& searchCommandOverride;
        MeetingsViewModel& viewModel;
        MeetingsNavigation& navigation;
        NotificationCenter& notificationCenter;
        MeetingsListEditor& editor;
        MeetingsListDialogs& dialogs;
        // The meetings listed, in the list's order.
        std::function<QList<QUuid>()> listedMeetingIDs;
    };

    explicit MeetingsListKeyboard(Parts parts);
    ~MeetingsListKeyboard() override;

    // The list came on screen, or left it.
    void attach();
    void detach();

    bool handleKeyDown(QWidget* receiver, const QKeyEvent& event, bool perform);
    bool isKeyboardMonitorInstalled() const { return m_keyboardMonitor != nullptr; }
    // The list has the keyboard focus.
    bool isListFocused() const { return m_listFocused; }
    void focusSearchField();
    void focusList();
    void requestScrollToSelection();
    void rowClicked(const QUuid& id, Qt::KeyboardModifiers modifiers);
    void handleRowClick(const QUuid& id, bool shift, bool command);
    void openMeeting(const QUuid& id);
    void openSelectedMeeting();
    // The key monitor and the Find override while no meeting detail is over the list; neither otherwise.
    void updateKeyboardHandling();
    // A second install keeps the monitor there is.
    void installKeyboardMonitor();
    void removeKeyboardMonitor();

signals:
    // The row to scroll into view; none withdraws an earlier request.
    void scrollRequested(const std::optional<QUuid>& id);

private:
    void withdrawSearchCommandOverride();
    bool isOwnKeyTarget(QWidget* receiver) const;
    void confirmDelete();
    void showRowActions();
    void setListFocus(bool focused);
    void trackFocus(QWidget* now);
    // The primary selected meeting, else the first selected one in listed order.
    std::optional<QUuid> selectedMeetingAtKeyboard() const;

    Parts m_parts;
    std::unique_ptr<ApplicationKeyMonitor> m_keyboardMonitor;
    bool m_attached = false;
    bool m_isMeetingDetailPresented = false;
    bool m_isSearchFieldActive = false;
    bool m_listFocused = false;
    std::vector<Subscription> m_subscriptions;
};
