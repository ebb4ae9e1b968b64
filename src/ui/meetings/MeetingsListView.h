#pragma once

#include "MeetingsListPages.h"
#include "MeetingsListServices.h"

#include "platform/SingleShotTimer.h"
#include "platform/Subscription.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class DatabaseManager;
class DatabaseNotifier;
class MeetingRowsView;
class MeetingsListDialogs;
class MeetingsListEditor;
class MeetingsListKeyboard;
class MeetingsListModel;
class MeetingsListSearch;
class MeetingsListToolbar;
class MeetingsNavigation;
class MeetingsSearchCommandOverride;
class MeetingsViewModel;
class MultiSelectionBar;
class NavigationState;
class NotificationCenter;
class QDateTime;
class QKeyEvent;
class RecordingManager;
class RecordingViewModel;
class Toast;
class ToolbarSearchField;
struct Note;
template <class T> class Published;

// The meetings list screen at the root of the Meetings tab's navigation stack:
// every stored meeting grouped by day (or the hits of a search), the search
// field and Quick note above them, keyboard and mouse selection, delete and
// rename. It keeps view state only; notes, hits and the selection live in the
// MeetingsViewModel. It opens a meeting by selecting it, posting
// "MeetingOpened" and pushing its id onto the tab's path; `makeDestination`
// builds the screen the tab shows for an id on the path.
//
// Main thread only. It builds the screen and chooses its content; the search
// behind the field is a MeetingsListSearch, the rules of deleting and renaming
// a MeetingsListEditor with its MeetingsListDialogs, keys, clicks, focus and
// opening a MeetingsListKeyboard.
class MeetingsListView : public QWidget {
    Q_OBJECT
public:
    using Services = MeetingsListServices;

    using Content = MeetingsListPages::Content;
    enum class FocusTarget { meetingsList };

    MeetingsListView(MeetingsNavigation& navigation, MeetingsViewModel& viewModel, RecordingManager& recordingManager,
                     NavigationState& navigationState, Published<bool>& showRecordingError, QWidget* parent,
                     Services services);
    ~MeetingsListView() override;

    // The screen for a meeting id on the path. It sets the tab's
    // isMeetingDetailPresented while it is on screen.
    QWidget* makeDestination(const QUuid& meetingId, QWidget* parent);

    static int searchFieldWidth(int screenWidth);

    Content content() const { return m_content; }
    bool isSearchActive() const;
    QList<Note> visibleNotes() const;
    QList<QUuid> listedMeetingIDs() const;
    std::optional<FocusTarget> focusedTarget() const;

    // Search.
    void setSearchText(const QString& text);
    void submitSearch();

    bool isKeyboardMonitorInstalled() const;

    // Delete and rename: the deletion waiting for its alert, the meeting the
    // rename sheet is for, and the alert and the sheet they ask for.
    bool showDeleteConfirmation() const;
    QList<QUuid> pendingDeletionIDs() const;
    std::optional<QUuid> meetingIDToRename() const;
    void setMeetingIDToRename(const std::optional<QUuid>& id);
    QWidget* deleteAlert() const;
    QWidget* renameSheet() const;

    // The list's operations, each done by the part named above it.
    // A day's header: MeetingsListModel, which groups the rows by day.
    static QString dayHeaderTitle(const QDateTime& dayStart);
    // Search: MeetingsListSearch.
    static QString normalizedSearchQuery(const QString& text);
    void scheduleSearch(const QString& text);
    void syncSearchText(const QString& query);
    // Keys, focus, clicks and opening: MeetingsListKeyboard.
    void updateKeyboardHandling();
    void installKeyboardMonitor();
    void removeKeyboardMonitor();
    // Whether the key is the list's; it acts on it only when `perform`.
    bool handleKeyDown(QWidget* receiver, const QKeyEvent& event, bool perform);
    void focusSearchField();
    void focusList();
    void requestScrollToSelection();
    void rowClicked(const QUuid& id, Qt::KeyboardModifiers modifiers);
    void handleRowClick(const QUuid& id, bool shift, bool command);
    void openMeeting(const QUuid& id);
    void openSelectedMeeting();
    // The selection bar's text: MultiSelectionBar.
    static QString selectionCountText(int count);
    // Delete and rename: MeetingsListEditor; the alert's texts: DeleteConfirmationAlert.
    QSet<QUuid> actionTargetIDs(const QUuid& id) const;
    QString deleteLabel(const QUuid& id) const;
    void requestDelete(const QSet<QUuid>& ids);
    QList<QUuid> orderedDeletionIDs(const QSet<QUuid>& ids) const;
    static QString deleteConfirmationTitle(qsizetype count);
    static QString deleteConfirmationMessage(qsizetype count);
    void performDelete();
    void applyRename(const QString& title, const Note& note);
    void storeNewTitle(const Note& note);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    MeetingRowsView& rowsView() const { return m_pages->rows(); }
    void buildToolbar();
    void observe();
    void handleAppear();
    void handleDisappear();
    void reloadAfterRecording();
    void startNewMeeting();
    // Rebuilds the rows and chooses the content once per turn of the event loop,
    // however many published values changed in it.
    void scheduleRefresh(bool rowsChanged);
    void refresh();
    void updateQuickNote();
    void updateActiveRecording();

    MeetingsNavigation& m_navigation;
    MeetingsViewModel& m_viewModel;
    RecordingManager& m_recordingManager;
    NavigationState& m_navigationState;
    RecordingViewModel& m_session;
    DatabaseNotifier& m_notifier;
    DatabaseManager& m_databaseManager;
    NotificationCenter& m_notificationCenter;
    // Handed to the meeting screens the list opens.
    MeetingScreenServices m_meetingScreen;

    std::optional<QUuid> m_scrollRequestMeetingID;
    MeetingsSearchCommandOverride* m_searchCommandOverride;
    Content m_content = Content::blank;
    bool m_isVisible = false;
    bool m_refreshPending = false;
    bool m_rowsStale = true;
    bool m_rowsShowSearch = false;
    bool m_wasRecording = false;
    MeetingsListSearch* m_search;
    MeetingsListEditor* m_editor;
    MeetingsListDialogs* m_dialogs;
    std::unique_ptr<MeetingsListKeyboard> m_keyboard;

    MeetingsListToolbar* m_toolbar = nullptr;
    ToolbarSearchField* m_searchField = nullptr;
    MeetingsListModel* m_model = nullptr;
    MeetingsListPages* m_pages = nullptr;
    MultiSelectionBar* m_selectionBar = nullptr;
    Toast* m_toast = nullptr;
    std::vector<Subscription> m_subscriptions;
};
