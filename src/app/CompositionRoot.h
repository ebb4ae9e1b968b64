#pragma once

#include "AppServices.h"

#include "ai/KeychainManager.h"
#include "platform/PlatformServices.h"
#include "platform/SharedInstance.h"
#include "platform/SoundServerConnection.h"

class Appearance;
class AudioSourceManager;
class DatabaseManager;
class DatabaseNotifier;
class MeetingDetectionService;
class MeetingSummaryService;
class NotificationDelegate;
class OpenAIManager;
class PulseAudioContext;
class PermissionsManager;
class RecordingManager;
class RecordingViewModel;
class SQLiteManager;
class SpeechRecognizers;
class UpdateManager;
struct MeetingScreenServices;
struct MeetingsListServices;
struct OnboardingServices;
struct OpenAIKeySource;
struct SettingsServices;

// The composition root: builds the application's services once, in dependency
// order, registers each as its type's shared() (see SharedInstance) and hands
// references to the screens through services(), with the bundle each screen
// works with. Nothing below the root looks a service up: each is handed its
// collaborators. Made by AppMain after the application object and its setup;
// the real-program tests make one the same way.
//
// In order: the sound-server connection; the platform's services
// (PlatformServices: the settings file's writer, the user's settings, the
// command bus, the desktop's notifications and applications, the default input
// device and the microphone's access, each when first asked for); the
// keychain's cache and queue (KeychainManager::Owner); the desktop's light or
// dark (Appearance), at once, so that the palette is in place before any
// window; the speech engine at once; the audio sources (AudioSourceManager),
// the provider settings (OpenAIManager), the notes generator (MeetingSummaryService), the
// recording manager and the notification delegate when services() is first
// called, as the window's controller is made; the notes store (SQLiteManager,
// DatabaseManager, DatabaseNotifier), the session on it (RecordingViewModel),
// meeting detection and the update manager when first asked for: opening the
// store opens the file on the main thread and lists the notes on its queue
// while the window is made and painted, detection polls from its making on, and the updater starts its checks. Each is built
// after what it uses.
//
// It dies in the reverse order, before the application object, once the
// keychain's pending work has ended (reads at once, saves within a few
// seconds and within what is left of the quit's limit; a save given up is
// recorded for the next start): each service
// outlives those that hold it, the store's queued writes reach the file as the
// notifier goes, and the settings are written after the other services: the
// user's settings flush, then the writer writes whatever else is pending. The
// recording's queues end with the recording manager, once its last chunk was
// handed on; the speech engine after it, as its recognizers run on the
// engine's thread; the sound-server connection last of all, once the work on
// the thread pool that may still use it has ended.
//
// Main thread only. One at a time.
class CompositionRoot {
public:
    CompositionRoot();
    ~CompositionRoot();
    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

    // The root made last (SharedInstance).
    static CompositionRoot& shared();

    AppServices services();

    // The screens' bundles. All but the onboarding's hold the session, and so
    // open the notes store.
    MeetingScreenServices meetingScreenServices();
    MeetingsListServices meetingsListServices();
    SettingsServices settingsServices();
    // Around `permissions`, which outlives the onboarding's screen.
    OnboardingServices onboardingServices(PermissionsManager& permissions);
    // The provider settings' OpenAI key, for the cloud transcription.
    OpenAIKeySource openAIKeySource();

    OpenAIManager& openAIManager();
    MeetingSummaryService& summaryService();
    RecordingManager& recordingManager();
    NotificationDelegate& notificationDelegate();
    SQLiteManager& sqliteManager();
    DatabaseManager& databaseManager();
    DatabaseNotifier& notifier();
    RecordingViewModel& session();
    MeetingDetectionService& meetingDetection();
    UpdateManager& updateManager();
    PulseAudioContext& soundServer() const { return m_soundServer.context(); }

private:
    SoundServerConnection m_soundServer;
    PlatformServices m_platform;
    KeychainManager::Owner m_keychain;
    SharedInstance<Appearance>::Owner m_appearance;
    SharedInstance<SpeechRecognizers>::Owner m_speechRecognizers;
    SharedInstance<AudioSourceManager>::Owner m_audioSources;
    SharedInstance<OpenAIManager>::Owner m_openAIManager;
    SharedInstance<MeetingSummaryService>::Owner m_summaryService;
    SharedInstance<RecordingManager>::Owner m_recordingManager;
    SharedInstance<NotificationDelegate>::Owner m_notificationDelegate;
    SharedInstance<SQLiteManager>::Owner m_sqliteManager;
    SharedInstance<DatabaseManager>::Owner m_databaseManager;
    SharedInstance<DatabaseNotifier>::Owner m_notifier;
    SharedInstance<RecordingViewModel>::Owner m_session;
    SharedInstance<MeetingDetectionService>::Owner m_meetingDetection;
    SharedInstance<UpdateManager>::Owner m_updateManager;
    SharedInstance<CompositionRoot>::Registration m_registration;
};
