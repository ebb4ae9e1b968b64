#include "Gallery.h"

#include "ai/OpenAIManager.h"
#include "app/AppController.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/PulseAudioWait.h"
#include "platform/UserDefaults.h"
#include "session/DeviceLossNotice.h"
#include "session/RecordingViewModel.h"
#include "transcription/RecordingManager.h"
#include "ui/navigation/NavigationState.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/SidebarTabList.h"
#include "ui/shell/SidebarView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <pulse/def.h>


namespace {

// Puts the shared services back into a quiet state, then into the one a shot shows.
struct ShellState {
    bool onboarded = true;
    Sidebar::NavigationItem tab = Sidebar::NavigationItem::meetings;
    bool recording = false;
    bool paused = false;
    TranscriptionMethod method = TranscriptionMethod::openAI;
    std::optional<float> downloadProgress = std::nullopt;
    std::optional<QString> lmStudioIssue = std::nullopt;
    std::optional<QString> feedback = std::nullopt;
    // Notices across the window's top, as a recording that stopped on its own posts them.
    QStringList notices = {};
    // The onboarding's step on show, when it is not the first.
    std::optional<OnboardingStep> onboardingStep = std::nullopt;
};

void apply(const ShellState& state) {
    auto& defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("onboardingComplete"), state.onboarded);
    defaults.set(QStringLiteral("requestedSettingsPane"), QString());
    auto& manager = RecordingManager::shared();
    auto& session = RecordingViewModel::shared();
    auto& providers = OpenAIManager::shared();
    manager.isRecording = state.recording;
    session.isPaused = state.paused;
    session.recordingTimeString = QStringLiteral("12:34");
    session.activeMeetingNoteId = state.recording ? std::optional(QUuid::createUuid()) : std::nullopt;
    if (manager.transcriptionMethod() != state.method)
        manager.transcriptionMethod = state.method;
    const QString model = manager.whisperKitModelSize();
    manager.currentlyDownloadingModels = state.downloadProgress ? QSet<QString>{model} : QSet<QString>{};
    manager.modelDownloadProgress =
        state.downloadProgress ? QMap<QString, float>{{model, *state.downloadProgress}} : QMap<QString, float>{};
    const APIProvider provider = state.lmStudioIssue ? APIProvider::lmStudio : APIProvider::openAI;
    if (providers.selectedProvider() != provider)
        providers.selectedProvider = provider;
    providers.lmStudioStartupIssue = state.lmStudioIssue;
}

void showOnboardingStep(QWidget& window, OnboardingStep step) {
    if (auto* onboarding = window.findChild<OnboardingView*>()) {
        onboarding->coordinator().goToStep(step);
        Gallery::settle(300);
    }
}

// Owns an application object; the shot photographs its window.
class Shell : public QWidget {
public:
    explicit Shell(const ShellState& state) {
        apply(state);
        controller.navigationState().selectedSidebarItem = state.tab;
        controller.showWindow();
    }
    AppController controller{CompositionRoot::shared().services()};
};

// The window on a common laptop screen, 1366 x 768 (the gallery's display has
// such a screen beside its large one), at the largest size it takes there: the
// screen less the room it leaves for a window manager's frame.
constexpr QSize laptopScreen{1366, 768};
constexpr QSize largestOnLaptop{1358, 728};

GalleryShot laptopShot(const QString& name, ShellState state) {
    return {name, [state] { return std::make_unique<Shell>(state); }, largestOnLaptop,
            [state](QWidget& window) {
                // Away from the window manager's screen the content comes with the fallback, not the first paint.
                for (int waited = 0; waited < 50 && !static_cast<MainWindow&>(window).centralWidget(); ++waited)
                    Gallery::settle(100);
                auto& stopped = RecordingViewModel::shared().recordingStoppedMessage;
                for (const QString& notice : state.notices) {
                    // A notice equal to the last one posted would not be posted again.
                    stopped = std::nullopt;
                    stopped = notice;
                }
                if (state.onboardingStep)
                    showOnboardingStep(window, *state.onboardingStep);
                Gallery::settle(300);
            },
            [](QWidget& made) -> QWidget* {
                QWidget* window = static_cast<Shell&>(made).controller.window();
                for (QScreen* screen : QGuiApplication::screens())
                    if (screen->size() == laptopScreen)
                        window->setScreen(screen);
                return window;
            }};
}

GalleryShot windowShot(const QString& name, ShellState state, QSize size = {1320, 890}) {
    return {name, [state] { return std::make_unique<Shell>(state); }, size,
            [state](QWidget&) {
                if (!state.feedback)
                    return;
                RecordingViewModel::shared().userFeedbackMessage = state.feedback;
                // Lets the toast finish sliding in.
                Gallery::settle(400);
            },
            [](QWidget& made) -> QWidget* { return static_cast<Shell&>(made).controller.window(); }};
}

class SidebarShot : public QWidget {
public:
    explicit SidebarShot(const ShellState& state) {
        apply(state);
        navigation.selectedSidebarItem = state.tab;
        sidebar = new SidebarView(RecordingManager::shared(), showRecordingError, OpenAIManager::shared(),
                                  RecordingViewModel::shared(), navigation, NotificationCenter::defaultCenter(),
                                  UserDefaults::standard(), this);
        setAutoFillBackground(true);
    }
    void resizeEvent(QResizeEvent*) override { sidebar->setGeometry(rect()); }

    NavigationState navigation;
    Published<bool> showRecordingError{false};
    SidebarView* sidebar;
};

GalleryShot sidebarShot(const QString& name, ShellState state) {
    return {name, [state] { return std::make_unique<SidebarShot>(state); }, QSize(240, 600)};
}

std::vector<GalleryShot> shots() {
    using Tab = Sidebar::NavigationItem;
    std::vector<GalleryShot> list;
    list.push_back(windowShot(QStringLiteral("shell-onboarding"), {.onboarded = false}, QSize(980, 810)));
    list.push_back(windowShot(QStringLiteral("shell-meetings-tab"), {}));
    list.push_back(laptopShot(QStringLiteral("shell-meetings-tab-on-1366x768"), {}));
    list.push_back(laptopShot(QStringLiteral("shell-settings-tab-on-1366x768"), {.tab = Tab::settings}));
    list.push_back(laptopShot(QStringLiteral("shell-onboarding-on-1366x768"), {.onboarded = false}));
    for (const auto& [name, step] : {std::pair{"permissions", OnboardingStep::permissions},
                                     std::pair{"ai", OnboardingStep::apiKey},
                                     std::pair{"completion", OnboardingStep::completion}})
        list.push_back(laptopShot(QStringLiteral("shell-onboarding-%1-on-1366x768").arg(QLatin1String(name)),
                                  {.onboarded = false, .onboardingStep = step}));
    const QString soundGone =
        DeviceLossNotice::text(Error{PulseAudioWait::errorDomain, PA_ERR_CONNECTIONTERMINATED, QStringLiteral("gone")});
    list.push_back(laptopShot(QStringLiteral("shell-notice-sound-gone-on-1366x768"), {.notices = {soundGone}}));
    list.push_back(laptopShot(
        QStringLiteral("shell-notices-long-on-1366x768"),
        {.notices = {soundGone,
                     QStringLiteral("Your settings could not be read and were reset to the defaults. The old "
                                    "settings file was kept at /home/someone-with-a-long-name/.config/BrindleQuorum/"
                                    "settings.json.unreadable-2024-05-14-09-30-00.")}}));
    // As after Alt pressed and released alone: the keyboard on the first menu's title.
    GalleryShot altAlone = windowShot(QStringLiteral("shell-menu-bar-after-alt"), {});
    altAlone.prepare = [](QWidget& window) {
        QTest::keyPress(&window, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(&window, Qt::Key_Alt);
        Gallery::settle(200);
    };
    list.push_back(altAlone);
    list.push_back(windowShot(QStringLiteral("shell-settings-tab"), {.tab = Tab::settings}));
    list.push_back(windowShot(QStringLiteral("shell-templates-tab"), {.tab = Tab::templates}));
    list.push_back(windowShot(QStringLiteral("shell-settings-tab-while-recording"), {.tab = Tab::settings, .recording = true}));
    list.push_back(windowShot(QStringLiteral("shell-meetings-tab-feedback-toast"),
                              {.feedback = QStringLiteral("OpenAI key not configured. Switched transcription to "
                                                          "Parakeet (Local).")}));
    list.push_back(sidebarShot(QStringLiteral("sidebar-meetings-selected"), {}));
    // As after a press of Tab into the rows and of Down: the ring on Settings, Meetings still shown.
    GalleryShot tabbed = sidebarShot(QStringLiteral("sidebar-tabs-with-keyboard-focus"), {});
    tabbed.prepare = [](QWidget& made) {
        SidebarTabList* tabs = static_cast<SidebarShot&>(made).sidebar->tabList();
        // The window has put the focus on the rows already, without the keyboard.
        tabs->clearFocus();
        tabs->setFocus(Qt::TabFocusReason);
        tabs->setCurrentRow(1, QItemSelectionModel::NoUpdate);
        Gallery::settle(200);
    };
    list.push_back(tabbed);
    list.push_back(sidebarShot(QStringLiteral("sidebar-recording"), {.recording = true}));
    list.push_back(sidebarShot(QStringLiteral("sidebar-recording-paused"), {.recording = true, .paused = true}));
    list.push_back(sidebarShot(QStringLiteral("sidebar-recording-whisper-downloading"),
                               {.recording = true, .method = TranscriptionMethod::whisperKit, .downloadProgress = 0.42f}));
    list.push_back(sidebarShot(QStringLiteral("sidebar-lmstudio-unavailable"),
                               {.tab = Tab::settings,
                                .lmStudioIssue = QStringLiteral("LM Studio is not running at http://127.0.0.1:1234/v1. "
                                                                "Start its local server, then try again.")}));
    list.push_back(sidebarShot(QStringLiteral("sidebar-recording-and-lmstudio-unavailable"),
                               {.recording = true, .lmStudioIssue = QStringLiteral("No model is loaded in LM Studio.")}));
    return list;
}

} // namespace

BQ_GALLERY_SHOTS(shots);
