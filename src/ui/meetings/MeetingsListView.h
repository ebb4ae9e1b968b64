#pragma once

#include <QWidget>

class MeetingsNavigation;
class MeetingsViewModel;
class NavigationState;
class RecordingManager;
class QUuid;
template <class T> class Published;

// The meetings list screen at the root of the Meetings tab's navigation stack.
// It opens a meeting by selecting it, posting "MeetingOpened" and pushing its id
// onto the tab's path; `makeDestination` builds the screen the tab shows for an
// id on the path.
class MeetingsListView : public QWidget {
    Q_OBJECT
public:
    MeetingsListView(MeetingsNavigation& navigation, MeetingsViewModel& viewModel, RecordingManager& recordingManager,
                     NavigationState& navigationState, Published<bool>& showRecordingError, QWidget* parent = nullptr);

    // The screen for a meeting id on the path. It sets the tab's
    // isMeetingDetailPresented while it is on screen.
    QWidget* makeDestination(const QUuid& meetingId, QWidget* parent);

private:
    MeetingsNavigation& m_navigation;
    MeetingsViewModel& m_viewModel;
    NavigationState& m_navigationState;
};
