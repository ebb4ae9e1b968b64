/*
 * Wires the program's services together through owners that hold a factory and run it when the
 * service is first asked for. A factory that calls another accessor brings its dependency into
 * being first, so asking for the session builds the store on the way. The bundle methods collect
 * references for the screens, and callbacks for what should not be built yet. Member order in the
 * class decides construction and, reversed, destruction, so a new service belongs after whatever
 * its factory uses.
 */
#include "CompositionRoot.h"

#include "ApplicationQuit.h"
#include "UnsavedSecrets.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "audio/AudioSourceManager.h"
#include "platform/InputDeviceMonitor.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/Pasteboard.h"
#include "platform/PulseAudioContext.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "platform/Workspace.h"
#include "session/MeetingDetectionService.h"
#include "session/MeetingDetectionViewModel.h"
#include "session/NotificationDelegate.h"
#include "session/RecordingViewModel.h"
#include "speech/EngineSpeechRecognizers.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/SQLiteManager.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/OpenAIKeySource.h"
#include "transcription/RecordingManager.h"
#include "ui/components/Appearance.h"
#include "ui/meetings/MeetingsListServices.h"
#include "ui/onboarding/OnboardingServices.h"
#include "ui/settings/SettingsPane.h"
#include "ui/settings/SettingsServices.h"
#include "ui/shell/MeetingDetectionAlertDialog.h"
#include "updates/UpdateManager.h"

#include <QApplication>

namespace {

// How long a quit waits for keys still being saved in the keyring, at most: a
// keyring behind its unlock prompt may take a moment, one that never answers
// would hold the quit for D-Bus's 25 s. Never past the quit's own limit.
constexpr std::chrono::seconds keychainWriteLimit{5};

// The bundle holds references into the root's services, so whatever keeps it must go before they
// do. The key check is a callback, not a value, so the manager is asked again at each call. Its
// capture binds to the manager itself rather than to the local name, and so outlasts this
// function.
MeetingNotesGenerator::Services notesServices(CompositionRoot& root) {
    OpenAIManager& manager = root.openAIManager();
    return {.openAIManager = manager,
            .summaryService = root.summaryService(),
            .onDeviceModel = OnDeviceLanguageModel::systemDefault(),
            .defaults = UserDefaults::standard(),
            .hasValidAPIKey = [&manager](APIProvider provider) { return manager.hasValidAPIKey(provider); }};
}

RecordingViewModel::Services sessionServices(CompositionRoot& root) {
    return {.recordingManager = root.recordingManager(),
            .notifier = root.notifier(),
            .databaseManager = root.databaseManager(),
            .notificationCenter = NotificationCenter::defaultCenter(),
            .notes = notesServices(root)};
}

} // namespace

// Most of these initialisers only store a lambda for later; the sound-server connection and the
// platform are built on the spot. The keychain owner is not listed but is still constructed
// between the platform and the appearance, since declaration order decides. The registration comes
// last, so shared() can name this root by the time the body runs.
CompositionRoot::CompositionRoot()
    : m_soundServer(QApplication::applicationName()), m_platform(m_soundServer.context()),
      m_appearance([] { return std::make_unique<Appearance>(); }),
      m_speechRecognizers([] { return std::make_unique<EngineSpeechRecognizers>(); }),
      m_audioSources([this] { return std::make_unique<AudioSourceManager>(m_soundServer.context()); }),
      m_openAIManager([] {
          return std::make_unique<OpenAIManager>(UserDefaults::standard(), OnDeviceLanguageModel::systemDefault(),
                                                 [] { return OpenAIManager::findLMStudioApp(); });
      }),
      m_summaryService([] { return std::make_unique<MeetingSummaryService>(OnDeviceLanguageModel::systemDefault()); }),
      m_recordingManager([this] {
          // The key check goes through openAIKeySource(), which makes the provider settings if
          // nothing has yet. It runs when the recording manager calls it, not while the manager is
          // being built.
          return std::make_unique<RecordingManager>(
              UserDefaults::standard(), m_audioSources.get(), m_speechRecognizers.get(),
              MicrophoneAuthorization::shared(), [this] { return openAIKeySource().hasValidAPIKey(); },
              [this](RecordingManager::TranscriptionServiceSetup setup) {
                  // The setup arrived by value, so its callbacks can be moved out; its method and
                  // model size are separate members and are unaffected by those moves. The key
                  // source is fetched for each service created, while the recognizers are the one
                  // shared instance.
                  return CombinedTranscriptionService::create(
                      std::move(setup.resultCallback), std::move(setup.errorCallback), setup.method,
                      setup.whisperKitModelSize, std::nullopt,
                      {.recognizers = m_speechRecognizers.get(), .keySource = openAIKeySource()});
              });
      }),
      m_notificationDelegate([] { return std::make_unique<NotificationDelegate>(NotificationCenter::defaultCenter()); }),
      m_sqliteManager([] { return std::make_unique<SQLiteManager>(SQLiteManager::defaultDatabasePath()); }),
      m_databaseManager(
          [this] { return std::make_unique<DatabaseManager>(sqliteManager(), UserDefaults::standard()); }),
      m_notifier([this] { return std::make_unique<DatabaseNotifier>(databaseManager()); }),
      m_session([this] {
          // Its collaborators are the root's own; the store first.
          (void)notifier();
          // sessionServices() lists the recording manager before the notifier, and a braced list
          // is evaluated left to right. Without the call above, a recording manager not yet made
          // would be built ahead of the store.
          return std::make_unique<RecordingViewModel>(sessionServices(*this));
      }),
      m_meetingDetection([] {
          return std::make_unique<MeetingDetectionService>(
              UserDefaults::standard(), InputDeviceMonitor::shared(), MicrophoneAuthorization::shared(),
              Workspace::shared(), UserNotificationCenter::current(), NotificationCenter::defaultCenter(),
              MeetingDetectionAlertDialog::present);
      }),
      m_updateManager([] { return UpdateManager::makeForThisBuild(UserDefaults::standard()); }),
      m_registration(*this) {
    // The palette is in place before any window is made. Once registered: the
    // palette's colours ask for it.
    m_appearance.get().follow();
    // Called for its effect: the engine is made now, and the recording manager's factory later
    // receives this same instance.
    m_speechRecognizers.get();
}

// The body runs while the members are still alive; they then go in reverse order of declaration,
// the registration first. The provider settings are saved only if they were made, since get()
// would otherwise build them just to quit. The wait for the keychain is the smaller of 5 s and
// what the quit has left: with 12 s of a 15 s quit used it is 3 s, with 4 s used it is 5 s, and
// without a quit request it is 5 s.
CompositionRoot::~CompositionRoot() {
    // A key typed just before quitting is handed to the keychain before its work ends.
    if (m_openAIManager.isMade())
        m_openAIManager.get().savePendingChanges();
    // Before the settings are written, so that a key given up is told at the next start.
    UnsavedSecrets::record(UserDefaults::standard(),
                           m_keychain.finishBeforeQuit(ApplicationQuit::timeLeft(keychainWriteLimit)));
}

CompositionRoot& CompositionRoot::shared() {
    return SharedInstance<CompositionRoot>::get("CompositionRoot");
}

AppServices CompositionRoot::services() {
    // These four calls fix the order in which the services are made. The list below would reach
    // the recording manager before the provider settings, and the notes generator after the
    // notification delegate.
    openAIManager();
    summaryService();
    recordingManager();
    notificationDelegate();
    // The session, the notifier, meeting detection and the screens' bundles go out as lambdas, so
    // returning this does not open the notes store. They capture the root and must not be called
    // once it is gone.
    return {.defaults = UserDefaults::standard(),
            .commandBus = NotificationCenter::defaultCenter(),
            .recordingManager = recordingManager(),
            .openAIManager = openAIManager(),
            .session = [this]() -> RecordingViewModel& { return session(); },
            .notifier = [this]() -> DatabaseNotifier& { return notifier(); },
            .userNotifications = UserNotificationCenter::current(),
            .notificationDelegate = notificationDelegate(),
            .startMeetingDetection = [this] { (void)meetingDetection(); },
            .onboarding = [this](PermissionsManager& permissions) { return onboardingServices(permissions); },
            .summaryService = summaryService(),
            .meetingsList = [this] { return meetingsListServices(); },
            .settings = [this] { return settingsServices(); },
            .soundServer = m_soundServer.context()};
}

// The floating bar's factory gets the same bus and pasteboard as the bundle itself, hence the two
// local references.
MeetingScreenServices CompositionRoot::meetingScreenServices() {
    NotificationCenter& commandBus = NotificationCenter::defaultCenter();
    Pasteboard& pasteboard = Pasteboard::general();
    return {.session = session(),
            .recordingManager = recordingManager(),
            .databaseManager = databaseManager(),
            .notifier = notifier(),
            .defaults = UserDefaults::standard(),
            .notificationCenter = commandBus,
            .pasteboard = pasteboard,
            .makeFloatingBar = MeetingScreenServices::activeMeetingFloatingBar(commandBus, pasteboard),
            .openTranscriptionSettings =
                [&commandBus] {
                    // The captured reference binds to the bus, not to the local name, so the
                    // callback still works after this function has returned, for as long as the
                    // bus lives.
                    requestSettingsPane(SettingsPane::transcription, UserDefaults::standard(), commandBus);
                }};
}

// The meeting screen's bundle is nested whole, so the list and the screen it carries share one
// session and one store.
MeetingsListServices CompositionRoot::meetingsListServices() {
    return {.session = session(),
            .notifier = notifier(),
            .databaseManager = databaseManager(),
            .notificationCenter = NotificationCenter::defaultCenter(),
            .meetingScreen = meetingScreenServices()};
}

// Reading isRecording makes the session, and with it the store, although the bundle names neither.
// The update manager is made here too if this is its first use.
SettingsServices CompositionRoot::settingsServices() {
    return {.openAIManager = openAIManager(),
            .summaryService = summaryService(),
            .defaults = UserDefaults::standard(),
            .notificationCenter = NotificationCenter::defaultCenter(),
            .isRecording = session().isRecording,
            .onDeviceModel = OnDeviceLanguageModel::systemDefault(),
            .updateManager = updateManager(),
            .makeMeetingDetectionViewModel =
                [this] {
                    // The caller owns each view model, while the detection service stays the
                    // root's. If detection was not started at launch, the first view model starts
                    // it.
                    return std::make_unique<MeetingDetectionViewModel>(meetingDetection(), UserDefaults::standard(),
                                                                       UserNotificationCenter::current());
                },
            .isLMStudioInstalled = &OnboardingServices::desktopHasLMStudio};
}

OnboardingServices CompositionRoot::onboardingServices(PermissionsManager& permissions) {
    return {.permissionsManager = permissions,
            .openAIManager = openAIManager(),
            .summaryService = summaryService(),
            .defaults = UserDefaults::standard(),
            .onDeviceModel = OnDeviceLanguageModel::systemDefault(),
            .microphoneAuthorization = MicrophoneAuthorization::shared(),
            .soundSettings = OnboardingServices::desktopSoundSettings()};
}

// The recording manager's key check and the transcription services both come through here, so they
// draw on the same provider settings.
OpenAIKeySource CompositionRoot::openAIKeySource() {
    return OpenAIKeySource::of(openAIManager());
}

// Like the accessors below, this makes its service on the first call and returns the same one
// afterwards. A factory must therefore not ask for its own service, directly or through another.
OpenAIManager& CompositionRoot::openAIManager() {
    return m_openAIManager.get();
}

MeetingSummaryService& CompositionRoot::summaryService() {
    return m_summaryService.get();
}

RecordingManager& CompositionRoot::recordingManager() {
    return m_recordingManager.get();
}

NotificationDelegate& CompositionRoot::notificationDelegate() {
    return m_notificationDelegate.get();
}

SQLiteManager& CompositionRoot::sqliteManager() {
    return m_sqliteManager.get();
}

DatabaseManager& CompositionRoot::databaseManager() {
    return m_databaseManager.get();
}

// The first call builds the whole chain: this factory asks for the database manager, whose factory
// asks for the SQLite manager, so they are finished in the opposite order.
DatabaseNotifier& CompositionRoot::notifier() {
    return m_notifier.get();
}

RecordingViewModel& CompositionRoot::session() {
    return m_session.get();
}

MeetingDetectionService& CompositionRoot::meetingDetection() {
    return m_meetingDetection.get();
}

UpdateManager& CompositionRoot::updateManager() {
    return m_updateManager.get();
}
