#pragma once

#include "platform/Subscription.h"
#include "ui/meetings/MeetingsListServices.h"
#include "ui/navigation/MeetingsNavigation.h"
#include "ui/navigation/NavigationState.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MeetingsListView;
class MeetingsViewModel;
class NavigationKeyFilter;
class QStackedLayout;
class RecordingManager;
class Toast;
struct Note;

// The Meetings tab: the meetings list with, above it, the screen of the meeting
// on the tab's navigation path; Back and Forward between the list and the last
// meeting left; the start, stop and open-notes commands that the rest of the
// application leaves in the navigation state; and the session's feedback
// messages as a toast at the bottom.
//
// While on screen it listens to "MeetingOpened", "GoBackCommand" and
// "GoForwardCommand", to Ctrl+Left and Ctrl+Right, to the pending command and
// to the feedback message; it stops when it leaves the screen. A command's work
// may outlive the tab: it still clears its command when done.
//
// Main thread only.
class MeetingsView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RecordingManager& recordingManager;
        Published<bool>& showRecordingError;
        MeetingsViewModel& viewModel;
        NavigationState& navigationState;
        // What the list, and the meeting screens it opens, work with: the
        // session, the store's notifier and the command bus among them.
        MeetingsListServices list;
    };

    static constexpr int focusNotesDelayMs = 200;

    explicit MeetingsView(Services services, QWidget* parent = nullptr);
    ~MeetingsView() override;

    // The tab's navigation stack, as the list sees it.
    MeetingsNavigation& navigation() { return m_navigation; }
    std::optional<QUuid> currentMeetingID() const { return m_currentMeetingID; }
    const QList<QUuid>& forwardMeetingHistory() const { return m_forwardMeetingHistory; }
    MeetingsListView* list() const { return m_list; }
    // The screen above the list, while a meeting is on the path.
    QWidget* destination() const { return m_destination; }
    Toast* toast() const { return m_toast; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    using PendingMeetingAction = NavigationState::PendingMeetingAction;
    using Done = std::function<void()>;

    void handleAppear();
    void handleDisappear();
    void handleMeetingOpened(const QVariant& object);
    void goBack();
    void goForward();
    void handlePendingMeetingActionIfNeeded(const std::optional<PendingMeetingAction>& action);
    void handlePendingMeetingAction(const PendingMeetingAction& action);
    void runStartRecording(const Done& done);
    void runStopRecording(const Done& done);
    void runOpenActiveMeetingNotes(const Done& done);
    void openMeeting(const QUuid& id, bool focusNotes);
    void closeFailedStart();
    void showFeedbackToast(const std::optional<QString>& message);
    void showPath(const QList<QUuid>& path);
    // A meeting opened before its row was listed (a new one whose row the
    // store has not written yet) is selected in the list once it is there.
    void selectOnceListed(const QList<Note>& meetings);

    Services m_services;
    MeetingsNavigation m_navigation;
    MeetingsListView* m_list;
    QStackedLayout* m_stack;
    QPointer<QWidget> m_destination;
    std::optional<QUuid> m_destinationID;
    Toast* m_toast;
    std::optional<QUuid> m_currentMeetingID;
    QList<QUuid> m_forwardMeetingHistory;
    std::unique_ptr<NavigationKeyFilter> m_keyFilter;
    // Held while on screen.
    std::vector<Subscription> m_onScreen;
    std::optional<QUuid> m_seenActionID;
    Subscription m_pathSubscription;
    Subscription m_listedSubscription;
    std::optional<QUuid> m_selectWhenListed;
    // Feedback toasts shown so far, and how many had been when the running start began.
    int m_feedbackShown = 0;
    std::optional<int> m_feedbackShownBeforeStart;
    // The stop notice that was up when the feedback toast shown last came, if one was.
    std::optional<QString> m_stopNoticeAtFeedback;
};
