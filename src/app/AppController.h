#pragma once

#include "AppServices.h"

#include "platform/Published.h"
#include "platform/Subscription.h"
#include "ui/navigation/NavigationState.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class AppMenus;
class DatabaseNotifier;
class LMStudioLaunchPreparation;
class MainWindow;
class MeetingsViewModel;
class NoticeBanner;
class QDockWidget;
class QWidget;
class RecordingViewModel;

// The application object: owns the app-wide state (navigation state, meetings
// list model, the recording-error flag), wires the services it is handed together
// and runs the one window. The window shows the onboarding until it is stored
// as complete, and the main split view from then on; it
// switches as soon as the stored value changes. While the main split view is
// shown, the start, stop and open-notes commands of the command bus become
// pending meeting commands for the Meetings tab, and "SettingsPaneRequested"
// selects the Settings tab.
//
// Main thread only. One per process (tests make their own).
class AppController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* logCategory = "BrindleQuorumApp";
    // How long a window that is not painted waits for its content.
    static constexpr int sceneFallbackDelayMs = 1000;

    explicit AppController(AppServices services, QObject* parent = nullptr);
    ~AppController() override;

    // Shows the window. The first time, its content, the app-owned state and
    // the menus are built once the empty window has been painted, so the
    // window shows before the session and the notes store are made.
    void showWindow();
    bool isSceneBuilt() const { return m_menus != nullptr; }

    MainWindow* window() const { return m_window.get(); }
    AppMenus* menus() const { return m_menus; }
    NavigationState& navigationState() { return m_navigationState; }
    MeetingsViewModel* meetingsViewModel() const { return m_meetingsViewModel.get(); }
    bool isShowingMainContent() const;

    // Selects the Meetings tab, then stores a new pending command.
    void queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind kind);
    void selectSidebarItem(Sidebar::NavigationItem item);

    Published<bool> showRecordingError{false};

private:
    void buildScene();
    bool onboardingComplete() const;
    void showContent();
    void showOnboarding();
    void showMainSplitView();
    QWidget* makeMainSplitView();
    // The messages that stay until dismissed, across the window's top.
    void addNoticeArea();
    void presentNotice(const QString& message);
    QWidget* makeTab(Sidebar::NavigationItem tab, QWidget* parent);
    void observeCommandBus();
    void handleMainContentAppear();
    void runOnboardedLaunchSteps();
    void requestNotificationAuthorization();
    bool allowWindowClose();

    AppServices m_services;
    // Fetched with the scene.
    RecordingViewModel* m_session = nullptr;
    DatabaseNotifier* m_notifier = nullptr;
    NavigationState m_navigationState;
    std::unique_ptr<MeetingsViewModel> m_meetingsViewModel;
    // Observes the provider settings from the scene's first showing on.
    std::unique_ptr<LMStudioLaunchPreparation> m_lmStudioPreparation;
    std::unique_ptr<MainWindow> m_window;
    AppMenus* m_menus = nullptr;
    std::optional<bool> m_showsMainContent;
    std::vector<Subscription> m_mainContentObservers;
    Subscription m_selectMeetingsTabObserver;
    bool m_observesSelectMeetingsTab = false;
    bool m_closingAfterMeeting = false;
    Subscription m_recordingStopped;
    Subscription m_recordingAnnounced;
    QString m_shownStopNotice; // the session's last reason a recording stopped, while shown
    QString m_quitCalledOff; // why the last quit was called off, while shown
    Subscription m_storeProblem;
    QDockWidget* m_noticeArea = nullptr;
    NoticeBanner* m_notices = nullptr;
};
