#include "Gallery.h"

#include "ai/OpenAIManager.h"
#include "app/AppController.h"
#include "app/ApplicationQuit.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "audio/RecordingError.h"
#include "platform/NotificationCenter.h"
#include "platform/PulseAudioWait.h"
#include "platform/UserDefaults.h"
#include "session/DeviceLossNotice.h"
#include "session/RecordingViewModel.h"
#include "session/TranscriptionHold.h"
#include "store/DatabaseNotifier.h"
#include "store/Note.h"
#include "transcription/RecordingManager.h"
#include "ui/meetings/MeetingViewLoader.h"
#include "ui/meetings/MeetingsListView.h"
#include "ui/navigation/NavigationState.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/SettingsPane.h"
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
    // The settings pane on show, when it is not the first.
    SettingsPane settingsPane = SettingsPane::general;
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
    // A meeting's screen on show: the one recording, or the last one.
    bool meetingOpen = false;
    // With Whisper: the chosen model is not on disk, or is and fails to load.
    enum class ModelTrouble { none, missing, failing };
    ModelTrouble modelTrouble = ModelTrouble::none;
    // The quit's notice: waiting for the meeting's last words, or called off.
    QString quitNotice = {};
    // The user pressed Try Again on the meeting's model, which loads now.
    bool tryingAgain = false;
};

// As the engines publish it: in plain words (the engine's own, naming the files, is the log's).
const QString whisperLoadFailure =
    QStringLiteral("The Whisper model is on this computer but could not be loaded; its files may be damaged. Download "
                   "it again, or choose another model.");

// What the recording manager says of the Whisper model. Said again just before
// the picture: the manager's own refreshes (of the models on disk, of a new
// engine's service) would otherwise tell the truth of the gallery's empty home.
void applyModelTrouble(const ShellState& state) {
    auto& manager = RecordingManager::shared();
    using Trouble = ShellState::ModelTrouble;
    const QString model = manager.whisperKitModelSize();
    manager.downloadedModels = state.modelTrouble == Trouble::failing ? QSet<QString>{model} : QSet<QString>{};
    manager.modelLoadFailure =
        state.modelTrouble == Trouble::failing ? std::optional(whisperLoadFailure) : std::nullopt;
    // A model that is missing, or failed its load, is not being prepared.
    if (state.modelTrouble != Trouble::none) {
        manager.isTranscriptionModelLoading = false;
        manager.transcriptionModelLoaded = false;
        manager.whisperKitModelState = RecordingManager::ModelState::unloaded;
    }
}

// What the session says of the meeting's words, from the manager's facts.
void holdWords(const ShellState& state) {
    auto& session = RecordingViewModel::shared();
    const auto id = session.currentSessionNoteId();
    if (!id)
        return;
    const auto& manager = RecordingManager::shared();
    const auto hold = TranscriptionHold::of(
        *id, {manager.transcriptionMethod(), manager.whisperKitModelSize(), manager.downloadedModels(),
              manager.currentlyDownloadingModels(), manager.transcriptionModelLoaded(), manager.modelLoadFailure(),
              state.recording});
    session.transcriptionHold =
        hold && state.tryingAgain ? std::optional(hold->trying(TranscriptionHold::Attempt::loading)) : hold;
}

void apply(const ShellState& state) {
    auto& defaults = UserDefaults::standard();
    defaults.set(QStringLiteral("onboardingComplete"), state.onboarded);
    defaults.set(SettingsPanes::requestedSettingsPaneKey, QString());
    auto& manager = RecordingManager::shared();
    auto& session = RecordingViewModel::shared();
    auto& providers = OpenAIManager::shared();
    // Let go of the last shot's meeting first: a stop while the session holds one would be a lost device.
    session.activeMeetingNoteId = std::nullopt;
    session.currentSessionNoteId = std::nullopt;
    session.transcriptionHold = std::nullopt;
    session.recordingStoppedMessage = std::nullopt;
    manager.isRecording = state.recording;
    session.isPaused = state.paused;
    session.recordingTimeString = QStringLiteral("12:34");
    session.activeMeetingNoteId = state.recording ? std::optional(QUuid::createUuid()) : std::nullopt;
    if (manager.transcriptionMethod() != state.method)
        manager.transcriptionMethod = state.method;
    const QString model = manager.whisperKitModelSize();
    applyModelTrouble(state);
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

// The meeting a shot's screen shows: stored, and the session's own, recording
// or just stopped, with what the session says of its words.
void holdMeeting(const ShellState& state) {
    Note note;
    note.title = QStringLiteral("Quarterly planning sync");
    note.userNotes = QStringLiteral("Budget is tight, but the offline mode matters more than the dashboard.\n\n"
                                    "- Ask Priya how long the migration takes on big accounts\n"
                                    "- Call Tom about the vendor contract");
    note.createdAt = note.updatedAt = QDateTime(QDate(2024, 5, 14), QTime(14, 0), Qt::UTC);
    DatabaseNotifier::shared().saveNote(note, true);
    DatabaseNotifier::shared().waitForPendingWrites();
    auto& session = RecordingViewModel::shared();
    session.currentSessionNoteId = note.id;
    session.activeMeetingNoteId = state.recording ? std::optional(note.id) : std::nullopt;
    session.meetingTitle = note.title;
    session.userNotes = note.userNotes;
    holdWords(state);
}

// Owns an application object; the shot photographs its window.
class Shell : public QWidget {
public:
    explicit Shell(const ShellState& state) {
        apply(state);
        controller.navigationState().selectedSidebarItem = state.tab;
        if (state.meetingOpen)
            holdMeeting(state);
        controller.showWindow();
        onShow = this;
    }
    ~Shell() override {
        onShow = nullptr;
        // The next shot's window hears of no quit.
        emit ApplicationQuit::progress().waiting(QString());
    }
    // Opens the session's meeting as a double click on its row does.
    void openMeeting() {
        if (auto* list = controller.window()->findChild<MeetingsListView*>())
            if (const auto id = RecordingViewModel::shared().currentSessionNoteId())
                list->openMeeting(*id);
        // The page reads the meeting as it shows, which a window moved to another screen does not tell it.
        auto* page = controller.window()->findChild<MeetingViewLoader*>();
        if (!page)
            return;
        page->loadMeeting();
        for (int waited = 0; waited < 50 && !page->meetingView(); ++waited)
            Gallery::settle(100);
        Gallery::settle(500);
    }

    // The shell whose window a shot's prepare step works on.
    static inline Shell* onShow = nullptr;
    AppController controller{CompositionRoot::shared().services()};
};

// The window on a common laptop screen, 1366 x 768 or 1280 x 720 in logical
// pixels (the gallery's display has such screens beside its large one), at the
// largest size it takes there: the screen less the room it leaves for a window
// manager's frame.
constexpr QSize laptopScreen{1366, 768};
constexpr QSize smallLaptopScreen{1280, 720};
constexpr QMargins frameRoom{4, 32, 4, 8};

GalleryShot laptopShot(const QString& name, ShellState state, QSize laptop = laptopScreen) {
    const QSize largest = laptop.shrunkBy(frameRoom);
    return {QStringLiteral("%1-on-%2x%3").arg(name).arg(laptop.width()).arg(laptop.height()),
            [state] { return std::make_unique<Shell>(state); }, largest,
            [state](QWidget& window) {
                // Away from the window manager's screen the content comes with the fallback, not the first paint.
                for (int waited = 0; waited < 50 && !static_cast<MainWindow&>(window).centralWidget(); ++waited)
                    Gallery::settle(100);
                if (state.meetingOpen && Shell::onShow)
                    Shell::onShow->openMeeting();
                if (state.modelTrouble != ShellState::ModelTrouble::none) {
                    applyModelTrouble(state);
                    // The session's own answer to those facts comes a turn later; the shot's hold follows it.
                    Gallery::settle(100);
                    holdWords(state);
                }
                auto& stopped = RecordingViewModel::shared().recordingStoppedMessage;
                for (const QString& notice : state.notices) {
                    // A notice equal to the last one posted would not be posted again.
                    stopped = std::nullopt;
                    stopped = notice;
                }
                if (state.onboardingStep)
                    showOnboardingStep(window, *state.onboardingStep);
                if (state.tab == Sidebar::NavigationItem::settings)
                    requestSettingsPane(state.settingsPane, UserDefaults::standard(),
                                        NotificationCenter::defaultCenter());
                if (!state.quitNotice.isEmpty())
                    emit ApplicationQuit::progress().waiting(state.quitNotice);
                Gallery::settle(300);
            },
            [laptop](QWidget& made) -> QWidget* {
                QWidget* window = static_cast<Shell&>(made).controller.window();
                for (QScreen* screen : QGuiApplication::screens())
                    if (screen->size() == laptop)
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
    // Every screen on both laptops: the list, each settings pane, each onboarding step and a meeting.
    for (const QSize laptop : {laptopScreen, smallLaptopScreen}) {
        list.push_back(laptopShot(QStringLiteral("shell-meetings-tab"), {}, laptop));
        for (const SettingsPane pane : SettingsPanes::all())
            list.push_back(laptopShot(QStringLiteral("shell-settings-%1").arg(SettingsPanes::rawValue(pane)),
                                      {.tab = Tab::settings, .settingsPane = pane}, laptop));
        list.push_back(laptopShot(QStringLiteral("shell-onboarding"), {.onboarded = false}, laptop));
        for (const auto& [name, step] : {std::pair{"permissions", OnboardingStep::permissions},
                                         std::pair{"ai", OnboardingStep::apiKey},
                                         std::pair{"completion", OnboardingStep::completion}})
            list.push_back(laptopShot(QStringLiteral("shell-onboarding-%1").arg(QLatin1String(name)),
                                      {.onboarded = false, .onboardingStep = step}, laptop));
        list.push_back(laptopShot(QStringLiteral("shell-meeting"), {.meetingOpen = true}, laptop));
    }
    const QString soundGone =
        DeviceLossNotice::text(Error{PulseAudioWait::errorDomain, PA_ERR_CONNECTIONTERMINATED, QStringLiteral("gone")});
    list.push_back(laptopShot(QStringLiteral("shell-notice-sound-gone"), {.notices = {soundGone}}));
    list.push_back(laptopShot(
        QStringLiteral("shell-notices-long"),
        {.notices = {soundGone,
                     QStringLiteral("Your settings could not be read and were reset to the defaults. The old "
                                    "settings file was kept at /home/someone-with-a-long-name/.config/BrindleQuorum/"
                                    "settings.json.unreadable-2024-05-14-09-30-00.")}}));
    // A meeting whose words wait for its Whisper model, while it records and once it stopped.
    using Trouble = ShellState::ModelTrouble;
    const auto whisper = TranscriptionMethod::whisperKit;
    list.push_back(laptopShot(QStringLiteral("shell-meeting-whisper-missing-recording"),
                              {.recording = true, .method = whisper, .meetingOpen = true,
                               .modelTrouble = Trouble::missing}));
    list.push_back(laptopShot(QStringLiteral("shell-meeting-whisper-missing-stopped"),
                              {.method = whisper, .meetingOpen = true, .modelTrouble = Trouble::missing}));
    list.push_back(laptopShot(QStringLiteral("shell-meeting-whisper-failing-recording"),
                              {.recording = true, .method = whisper, .meetingOpen = true,
                               .modelTrouble = Trouble::failing}));
    list.push_back(laptopShot(QStringLiteral("shell-meeting-whisper-failing-stopped"),
                              {.method = whisper, .meetingOpen = true, .modelTrouble = Trouble::failing}));
    list.push_back(laptopShot(QStringLiteral("shell-meeting-whisper-trying-again"),
                              {.recording = true, .method = whisper, .meetingOpen = true,
                               .modelTrouble = Trouble::failing, .tryingAgain = true}));
    list.push_back(laptopShot(QStringLiteral("shell-meeting-quit-waiting"),
                              {.recording = true,
                               .meetingOpen = true,
                               .quitNotice = QStringLiteral("Quitting once the meeting's last words are saved (at "
                                                            "most 15 s). Anything still left then is transcribed at "
                                                            "the next start.")}));
    const Error diskFull = RecordingError{RecordingError::Case::diskFull,
                                          QStringLiteral("/home/someone/Documents/BrindleQuorum/Recording_x/mic_audio_3.wav")};
    list.push_back(laptopShot(QStringLiteral("shell-meeting-disk-full-saved"),
                              {.notices = {DeviceLossNotice::afterSave(diskFull, {true, std::nullopt, QString()})},
                               .meetingOpen = true}));
    list.push_back(laptopShot(
        QStringLiteral("shell-meeting-disk-full-not-saved"),
        {.notices = {DeviceLossNotice::afterSave(
             diskFull, {false, 754.0, QStringLiteral("Failed to save the meeting: the disk is full.")})},
         .meetingOpen = true}));
    list.push_back(laptopShot(
        QStringLiteral("shell-meeting-quit-called-off"),
        {.notices = {DeviceLossNotice::afterSave(
                         diskFull, {false, 754.0, QStringLiteral("Failed to save the meeting: the disk is full.")}),
                     QStringLiteral("BrindleQuorum did not quit: the meeting could not be saved, and quitting now "
                                    "would lose it. Fix what stopped the save, then quit again.")},
         .meetingOpen = true}));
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
