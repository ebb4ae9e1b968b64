#include "AppController.h"

#include "AppMenus.h"
#include "ApplicationQuit.h"
#include "LMStudioLaunchPreparation.h"
#include "MainWindow.h"
#include "UnsavedSecrets.h"

#include "ai/OpenAIManager.h"
#include "audio/PermissionsManager.h"
#include "platform/CommandNames.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseNotifier.h"
#include "store/MeetingsViewModel.h"
#include "ui/components/Announcer.h"
#include "ui/components/NoticeBanner.h"
#include "ui/onboarding/OnboardingSettings.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/SettingsPane.h"
#include "ui/settings/SettingsServices.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/DetailColumn.h"
#include "ui/shell/MeetingsView.h"
#include "ui/shell/SidebarView.h"
#include "ui/shell/TemplatesView.h"

#include <QDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace {

Log appLog() {
    return Log(QString::fromLatin1(AppController::logCategory));
}

NotificationCategory meetingDetectedCategory() {
    using Option = NotificationAction::Option;
    return {QStringLiteral("MEETING_DETECTED"),
            {{QStringLiteral("START_RECORDING"), QStringLiteral("Start Recording"), Option::foreground},
             {QStringLiteral("OPEN_APP"), QStringLiteral("Open App"), Option::foreground},
             {QStringLiteral("DISMISS"), QStringLiteral("Dismiss"), Option::destructive}},
            true};
}
} // namespace

AppController::AppController(AppServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {
    m_services.userNotifications.setDelegate(&m_services.notificationDelegate);
    if (m_services.startMeetingDetection)
        m_services.startMeetingDetection();
    requestNotificationAuthorization();
    // Queued, so a screen that set the flag has returned before its content is replaced.
    connect(&m_services.defaults, &UserDefaults::valueChanged, this,
            [this](const QString& key) {
                if (key == OnboardingSettings::onboardingCompleteKey && m_showsMainContent && *m_showsMainContent != onboardingComplete())
                    showContent();
            },
            Qt::QueuedConnection);
    // Why a quit was called off stays until read, taking its room like any
    // notice; a later quit that waits says its own words instead.
    connect(&ApplicationQuit::progress(), &ApplicationQuit::Progress::calledOff, this, [this](const QString& why) {
        showWindow();
        presentNotice(why);
        m_quitCalledOff = why;
    });
    connect(&ApplicationQuit::progress(), &ApplicationQuit::Progress::waiting, this, [this](const QString& text) {
        if (text.isEmpty() || m_quitCalledOff.isEmpty() || !m_notices)
            return;
        m_notices->dismiss(m_quitCalledOff);
        m_quitCalledOff.clear();
    });
}

AppController::~AppController() {
    m_recordingStopped.cancel();
    m_recordingAnnounced.cancel();
    m_mainContentObservers.clear();
    m_selectMeetingsTabObserver.cancel();
    m_window.reset();
}

void AppController::requestNotificationAuthorization() {
    UserNotificationCenter* center = &m_services.userNotifications;
    // The answer may come on any thread; the category is registered on the main
    // one. The centre lives for the whole program.
    center->requestAuthorization([center](bool granted) {
        if (granted)
            MainThread::post([center] { center->setNotificationCategories({meetingDetectedCategory()}); });
    });
}

bool AppController::onboardingComplete() const {
    return m_services.defaults.boolean(OnboardingSettings::onboardingCompleteKey).value_or(OnboardingSettings::onboardingCompleteDefault);
}

bool AppController::isShowingMainContent() const {
    return m_showsMainContent.value_or(false);
}

void AppController::showWindow() {
    if (m_window) {
        m_window->bringToFront();
        if (isShowingMainContent())
            handleMainContentAppear();
        return;
    }
    // The store reads the meetings list on its own queue while the window is
    // made and painted.
    (void)m_services.notifier();
    m_window = std::make_unique<MainWindow>();
    addNoticeArea();
    m_window->setCloseGuard([this] { return allowWindowClose(); });
    // Built on the turn after the first paint, so the window shows at once
    // however long the store takes; a window that is never painted gets its
    // content all the same.
    connect(m_window.get(), &MainWindow::firstPainted, this, &AppController::buildScene, Qt::QueuedConnection);
    QTimer::singleShot(sceneFallbackDelayMs, this, &AppController::buildScene);
    m_window->sizeFor(onboardingComplete() ? MainWindow::Content::main : MainWindow::Content::onboarding);
    m_window->bringToFront();
}

void AppController::buildScene() {
    if (isSceneBuilt())
        return;
    m_session = &m_services.session();
    m_notifier = &m_services.notifier();
    m_meetingsViewModel = std::make_unique<MeetingsViewModel>(*m_notifier);
    m_menus = new AppMenus(*m_window->menuBar(),
                           {.navigationState = m_navigationState,
                            .recordingManager = m_services.recordingManager,
                            .session = *m_session,
                            .viewModel = *m_meetingsViewModel,
                            .commandBus = m_services.commandBus,
                            .defaults = m_services.defaults,
                            .openMainWindow = [this] { m_window->bringToFront(); },
                            .quit = [this] { ApplicationQuit::request(*m_session); }},
                           this);
    m_lmStudioPreparation =
        std::make_unique<LMStudioLaunchPreparation>(m_services.openAIManager, m_services.summaryService);
    m_recordingStopped =
        m_session->recordingStoppedMessage.subscribe([this](const std::optional<QString>& message) {
            const QString now = message.value_or(QString());
            if (now == m_shownStopNotice)
                return;
            // Withdrawn once a recording runs again, replaced once the meeting's save has answered.
            if (!m_shownStopNotice.isEmpty() && m_notices)
                m_notices->dismiss(m_shownStopNotice);
            m_shownStopNotice = now;
            presentNotice(m_shownStopNotice);
        });
    // A screen reader hears a recording start and stop wherever it was started from.
    m_recordingAnnounced =
        m_session->isRecording.subscribe([this, was = m_session->isRecording()](bool recording) mutable {
            if (std::exchange(was, recording) != recording)
                Announcer::announce(m_window.get(), recording ? QStringLiteral("Recording started")
                                                              : QStringLiteral("Recording stopped"));
        });
    // The opening's at once, damage the store finds later when it is found.
    m_storeProblem = m_notifier->openProblem.subscribe([this](const std::optional<Error>& problem) {
        if (problem)
            presentNotice(problem->description);
    });
    if (const QString kept = m_services.defaults.unreadableFileKeptAt(); !kept.isEmpty())
        presentNotice(QStringLiteral("Your settings could not be read and were reset to the defaults. "
                                     "The old settings file was kept at %1.")
                          .arg(QDir::toNativeSeparators(kept)));
    presentNotice(UnsavedSecrets::takeNotice(m_services.defaults));
    showContent();
}

void AppController::showContent() {
    if (onboardingComplete())
        showMainSplitView();
    else
        showOnboarding();
}

void AppController::showOnboarding() {
    m_showsMainContent = false;
    m_mainContentObservers.clear();
    const bool before = m_services.defaults.boolean(OnboardingSettings::hasCompletedOnboardingBeforeKey)
                            .value_or(OnboardingSettings::hasCompletedOnboardingBeforeDefault);
    auto* permissions = new PermissionsManager(m_services.defaults, m_services.soundServer);
    auto* onboarding = new OnboardingView(before, nullptr, m_services.onboarding(*permissions));
    // Its checks run while the onboarding shows, and end with it.
    permissions->setParent(onboarding);
    m_window->setContent(onboarding, MainWindow::Content::onboarding);
}

void AppController::showMainSplitView() {
    const bool wasShowingMain = isShowingMainContent();
    m_showsMainContent = true;
    m_window->setContent(makeMainSplitView(), MainWindow::Content::main);
    observeCommandBus();
    // The "SelectMeetingsTab" observer comes with the sidebar's first showing and stays.
    if (!std::exchange(m_observesSelectMeetingsTab, true))
        m_selectMeetingsTabObserver = m_services.commandBus.addObserver(
            CommandNames::SelectMeetingsTab, [this](const Notification&) {
                MainThread::post(this, [this] { selectSidebarItem(Sidebar::NavigationItem::meetings); });
            });
    if (!wasShowingMain && m_window->isVisible())
        handleMainContentAppear();
}

QWidget* AppController::makeMainSplitView() {
    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("MainSplitView"));
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    auto* sidebar = new SidebarView(m_services.recordingManager, showRecordingError, m_services.openAIManager,
                                    *m_session, m_navigationState, m_services.commandBus, m_services.defaults);
    auto* detail = new DetailColumn(m_navigationState,
                                    [this](Sidebar::NavigationItem tab, QWidget* parent) { return makeTab(tab, parent); });
    split->addWidget(sidebar);
    split->addWidget(detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({SidebarView::idealColumnWidth, MainWindow::mainSize.width() - SidebarView::idealColumnWidth});
    return split;
}

void AppController::addNoticeArea() {
    // Above whatever content is up, and kept when the content changes.
    m_noticeArea = new QDockWidget(m_window.get());
    m_noticeArea->setObjectName(QStringLiteral("noticeArea"));
    m_noticeArea->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // No title: an empty widget whose size hint is nought, where a bare widget's
    // (-1) would take a pixel off the banner's last row.
    auto* noTitle = new QWidget(m_noticeArea);
    (new QHBoxLayout(noTitle))->setContentsMargins(0, 0, 0, 0);
    m_noticeArea->setTitleBarWidget(noTitle);
    m_notices = new NoticeBanner(m_noticeArea);
    m_noticeArea->setWidget(m_notices);
    m_window->addNoticeArea(m_noticeArea);
    m_noticeArea->hide();
    connect(m_notices, &NoticeBanner::dismissed, m_noticeArea, [this] {
        if (m_notices->messages().isEmpty())
            m_noticeArea->hide();
    });
}

void AppController::presentNotice(const QString& message) {
    if (message.isEmpty() || !m_notices)
        return;
    m_notices->present(message);
    m_noticeArea->show();
}

QWidget* AppController::makeTab(Sidebar::NavigationItem tab, QWidget* parent) {
    switch (tab) {
    case Sidebar::NavigationItem::meetings:
        return new MeetingsView({.recordingManager = m_services.recordingManager,
                                 .showRecordingError = showRecordingError,
                                 .viewModel = *m_meetingsViewModel,
                                 .navigationState = m_navigationState,
                                 .list = m_services.meetingsList()},
                                parent);
    case Sidebar::NavigationItem::templates:
        return new TemplatesView(m_services.recordingManager, showRecordingError, parent);
    case Sidebar::NavigationItem::settings:
        // With the settings screen's own minimum, which a laptop's short
        // window has room for: its panes scroll, never the screen as a whole.
        return new SettingsView(m_services.recordingManager, parent, m_services.settings());
    }
    return nullptr;
}

void AppController::observeCommandBus() {
    using Kind = NavigationState::PendingMeetingAction::Kind;
    m_mainContentObservers.clear();
    NotificationCenter& bus = m_services.commandBus;
    const auto queue = [this](Kind kind) { return [this, kind](const Notification&) { queuePendingMeetingAction(kind); }; };
    m_mainContentObservers.push_back(bus.addObserver(CommandNames::StartNewRecording, queue(Kind::startRecording)));
    m_mainContentObservers.push_back(bus.addObserver(CommandNames::StartRecordingCommand, queue(Kind::startRecording)));
    m_mainContentObservers.push_back(bus.addObserver(CommandNames::StopRecordingCommand, queue(Kind::stopRecording)));
    m_mainContentObservers.push_back(
        bus.addObserver(CommandNames::OpenActiveMeetingNotes, queue(Kind::openActiveMeetingNotes)));
    // The pane itself is the settings screen's business.
    m_mainContentObservers.push_back(bus.addObserver(CommandNames::SettingsPaneRequested, [this](const Notification&) {
        selectSidebarItem(Sidebar::NavigationItem::settings);
    }));
}

void AppController::queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind kind) {
    m_navigationState.queuePendingMeetingAction(kind);
}

void AppController::selectSidebarItem(Sidebar::NavigationItem item) {
    m_navigationState.selectedSidebarItem = item;
}

void AppController::handleMainContentAppear() {
    // The key stays: the settings screen reads it and opens the pane.
    if (!m_services.defaults.string(SettingsPanes::requestedSettingsPaneKey).value_or(QString()).isEmpty())
        selectSidebarItem(Sidebar::NavigationItem::settings);
    runOnboardedLaunchSteps();
}

void AppController::runOnboardedLaunchSteps() {
    if (!onboardingComplete())
        return;
    m_lmStudioPreparation->prepareLMStudioAtLaunch();
    if (const auto path = m_services.defaults.string(OnboardingSettings::dataStoragePathKey)) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path->toStdString()), error);
        if (error)
            appLog().error("Failed to create storage directory: %s", error.message().c_str());
    }
    // Announced once this appearance is over; the application delegate puts the dock menu up.
    MainThread::post(this, [this] { m_services.commandBus.post(CommandNames::SetupDockMenu); });
}

bool AppController::allowWindowClose() {
    if (!m_session || !m_session->isRecording())
        return true;
    RecordingViewModel& session = *m_session;
    // A meeting still recording is saved before the window goes, so closing
    // loses nothing; a failed save keeps the window, with the session's message.
    if (!std::exchange(m_closingAfterMeeting, true))
        session.finishMeeting(false, [this, window = QPointer<MainWindow>(m_window.get())](bool saved) {
            if (!window)
                return;
            m_closingAfterMeeting = false;
            if (saved)
                window->close();
        });
    return false;
}
