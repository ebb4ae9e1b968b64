#pragma once

#include "NoSpeechEngine.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "audio/AudioSourceManager.h"
#include "platform/InputDeviceMonitor.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/PulseAudioContext.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/SQLiteManager.h"
#include "support/SessionServices.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/RecordingManager.h"

#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// What the screen benchmarks share: a home of their own, a meeting session over
// the real parts, and made-up meeting words.
namespace Bench {

// HOME, the XDG folders and TMPDIR in a temporary folder, and the offscreen
// platform unless another is asked for. Made before the application object.
class Home {
public:
    // The folder already exists when this body runs, so it is created under the temporary
    // directory in force before TMPDIR is redirected. The config and data folders are only named
    // here, not created.
    Home() {
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        qputenv("TMPDIR", m_dir.path().toUtf8());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    // Deletes the folder and its contents when destroyed, so a Home has to outlive the Session
    // whose files lie in it.
    QTemporaryDir m_dir;
};

class NoMicrophone : public InputDeviceMonitor {
public:
    bool hasDefaultInputDevice() const override { return false; }
    bool isRunningSomewhere() const override { return false; }
};

// The meeting session with its recording manager, notes store and settings in
// `home`; no microphone, no AI provider.
struct Session {
    // Members are built in the order they are declared below, whatever the order of this list. The
    // recognizer factory captures `this`, so a Session has to stay at the address where it was
    // built.
    explicit Session(const Home& home)
        : defaults(SettingsFileWriter::shared(), home.filePath("defaults.json")),
          sqlite(home.filePath("notes.sqlite")), databaseManager(sqlite, defaults), notifier(databaseManager),
          openAI(defaults, OnDeviceLanguageModel::systemDefault(), [] { return std::nullopt; }),
          summary(OnDeviceLanguageModel::systemDefault()), microphone(noMicrophone),
          manager(
              defaults, audioSources, speech, microphone, [] { return false; },
              [this](RecordingManager::TranscriptionServiceSetup setup) {
                  // Put together anew on each call of the factory, with a key source that has no
                  // key to offer.
                  const CombinedTranscriptionService::Collaborators collaborators{
                      .recognizers = speech,
                      .keySource = OpenAIKeySource{.apiKey = [] { return std::optional<QString>(); },
                                                   .hasValidAPIKey = [] { return false; }}};
                  return CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback,
                                                              setup.method, setup.whisperKitModelSize, std::nullopt,
                                                              collaborators);
              }),
          session(SessionServices::session(manager, notifier, databaseManager, center, notes())) {}

    UserDefaults defaults;
    SQLiteManager sqlite;
    DatabaseManager databaseManager;
    DatabaseNotifier notifier;
    OpenAIManager openAI;
    MeetingSummaryService summary;
    NotificationCenter center;
    NoMicrophone noMicrophone;
    NoSpeechEngine speech;
    MicrophoneAuthorization microphone;
    AudioSourceManager audioSources{PulseAudioContext::shared()};
    RecordingManager manager;
    // Declared last because its initializer calls notes() and so needs the parts above to exist
    // already; it is also the first to be destroyed.
    RecordingViewModel session;

private:
    MeetingNotesGenerator::Services notes() {
        auto services = SessionServices::notes(openAI, summary, OnDeviceLanguageModel::systemDefault(), defaults);
        // Replaces whatever check the shared set-up installed, so that the answer is no for any
        // provider.
        services.hasValidAPIKey = [](APIProvider) { return false; };
        return services;
    }
};

// `count` words of meeting talk.
inline QString words(std::mt19937& random, int count) {
    static const char* pool[] = {"we",     "should",  "ship",   "the",    "release", "on",
                                 "friday", "after",   "review", "budget", "design",  "numbers",
                                 "team",   "meeting", "plan",   "next",   "week",    "client",
                                 "launch", "agreed",  "follow", "up",     "notes",   "action"};
    // Both bounds are inclusive, hence the size less one. The caller's generator advances with
    // each word, so successive calls give different text.
    std::uniform_int_distribution<int> pick(0, int(std::size(pool)) - 1);
    QStringList text;
    for (int i = 0; i < count; ++i)
        text.append(QLatin1String(pool[pick(random)]));
    return text.join(QLatin1Char(' '));
}

inline double percentile(std::vector<double> values, double p) {
    // Sorts the function's own copy, leaving the caller's timings in their order.
    std::sort(values.begin(), values.end());
    // Ranks count from 1 and indices from 0: for ten values and p = 0.95, ceil(9.5) is rank 10, so
    // index 9, the largest. With no values, at() throws.
    return values.at(std::min(values.size() - 1, size_t(std::ceil(p * double(values.size()))) - 1));
}

} // namespace Bench
