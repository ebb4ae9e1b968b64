#pragma once

#include "FakeReachability.h"
#include "FakeUpdater.h"

#include "session/DetectionFakes.h"
#include "transcription/RecordingManagerTestbed.h"

#include "ai/KeychainManager.h"
#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "platform/NotificationCenter.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/UserDefaults.h"
#include "session/MeetingDetectionService.h"
#include "session/MeetingDetectionViewModel.h"
#include "support/FakeOpenAIServer.h"
#include "support/RegisteredSettingsServices.h"
#include "ui/settings/SettingsView.h"
#include "updates/UpdateManager.h"

#include <QTcpServer>

#include <chrono>
#include <memory>

// Everything a settings screen works with, made for one test: a temporary home
// and settings file, the test keyring with no provider credential, real
// provider settings, a summary service whose time-outs are five times shorter
// (a model list's 2 s: short for a test that waits one out, and room for the
// answer of the local server on a loaded machine, where a twentieth, 0.5 s,
// ran out before it), one fake OpenAI-compatible server standing in for every
// provider and for OpenRouter's catalogue, a network the test switches, a
// notification centre whose "APISettingsChanged" posts are counted, the real
// update manager over an updater the test drives, and real meeting detection
// over stand-ins for the microphone, the windows and the notification server.
class SettingsTestbed {
public:
    explicit SettingsTestbed(const QString& provider = QStringLiteral("OpenAI")) {
        for (const auto each : APIProviders::allCases)
            if (const auto account = KeychainManager::account(each))
                KeychainManager::remove(*account);
        defaults().set(QStringLiteral("selectedProvider"), provider);
        defaults().set(QStringLiteral("lmStudioBaseURL"), server.url(QStringLiteral("/v1")).toString());
        defaults().set(QStringLiteral("ollamaBaseURL"), server.url(QStringLiteral("/v1")).toString());
        openAI = std::make_unique<OpenAIManager>(defaults(), *onDeviceModel, [] { return std::nullopt; });
        recordingManager = recordings.makeManager();
        auto fakeUpdater = std::make_unique<FakeUpdater>();
        updater = fakeUpdater.get();
        updates = std::make_unique<UpdateManager>(std::move(fakeUpdater), defaults(), QStringLiteral("1.4.2"));
        detection = std::make_unique<MeetingDetectionService>(
            defaults(), microphoneDevice, microphoneAccess, workspace, userNotifications, detectionBus,
            [this](const MeetingDetectionAlert&, const MeetingDetectionAlert::Completion&) { ++detectionAlerts; });
        changes = center.addObserver(QStringLiteral("APISettingsChanged"), [this](const Notification&) { ++posted; });
    }

    ~SettingsTestbed() {
        view.reset();
        recordingManager.reset();
    }

    UserDefaults& defaults() { return recordings.defaults(); }

    SettingsServices services() {
        SettingsServices result =
            settingsServices(*openAI, summary, defaults(), center, isRecording, *onDeviceModel, *updates, [this] {
                auto model = std::make_unique<MeetingDetectionViewModel>(*detection, defaults(), userNotifications);
                meetingDetection = model.get();
                return model;
            });
        result.isLMStudioInstalled = [installed = lmStudioInstalled] { return installed; };
        result.makeReachability = [this] {
            auto source = std::make_unique<FakeReachability>(online);
            network = source.get();
            return source;
        };
        // The cloud providers are asked here too.
        result.providerBaseURL = [this](APIProvider provider) {
            if (provider == APIProvider::openAI)
                return server.url(QStringLiteral("/v1")).toString();
            if (provider == APIProvider::openRouter)
                return server.url(QStringLiteral("/api/v1")).toString();
            return openAI->baseURLString(provider);
        };
        result.openRouterCatalog.origin = server.url(QString());
        result.openRouterCatalog.timeout = catalogTimeout;
        result.openRouterCatalog.clock = [this] { return now; };
        result.timers = timers;
        return result;
    }

    // Remakes the recording manager with this engine and Whisper model stored
    // first, as a start of the program with these settings would make it.
    void restartRecordingManager(const QString& method, const QString& whisperModel = QStringLiteral("whisper-base")) {
        recordingManager.reset();
        defaults().set(QStringLiteral("transcriptionMethod"), method);
        defaults().set(QStringLiteral("whisperKitModelSize"), whisperModel);
        recordingManager = recordings.makeManager();
    }

    QString whisperModelFolder(const QString& model) const {
        return QDir(recordings.recognizers.whisperModelFolder()).filePath(model);
    }

    SettingsView& makeView() {
        view = std::make_unique<SettingsView>(*recordingManager, nullptr, services());
        view->resize(1100, 900);
        return *view;
    }

    int requestsTo(const QString& path) const {
        return int(std::count_if(server.requests().begin(), server.requests().end(),
                                 [&](const auto& request) { return request.path == path; }));
    }

    // A port on this machine where nothing listens.
    static quint16 closedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

    static QByteArray models(const QStringList& ids) {
        QStringList entries;
        for (const auto& id : ids)
            entries.append(QStringLiteral(R"({"id":"%1","object":"model"})").arg(id));
        return QStringLiteral(R"({"object":"list","data":[%1]})").arg(entries.join(QLatin1Char(','))).toUtf8();
    }

    static QByteArray lmStudioModels(const QStringList& keys) {
        QStringList entries;
        for (const auto& key : keys)
            entries.append(QStringLiteral(R"({"type":"llm","key":"%1","display_name":"%1 model"})").arg(key));
        entries.append(QStringLiteral(R"({"type":"embedding","key":"embedder"})"));
        return QStringLiteral(R"({"models":[%1]})").arg(entries.join(QLatin1Char(','))).toUtf8();
    }

    RecordingManagerTestbed recordings;
    FakeOpenAIServer server;
    const OnDeviceLanguageModel* onDeviceModel = &OnDeviceLanguageModel::systemDefault();
    MeetingSummaryService summary{OnDeviceLanguageModel::systemDefault(), 0.2};
    NotificationCenter center;
    Published<bool> isRecording{false};
    bool lmStudioInstalled = true;
    bool online = true;
    FakeReachability* network = nullptr;
    std::chrono::milliseconds catalogTimeout{60000};
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    // What runs the delays of the checks that wait for typing to stop.
    SingleShotTimer::Factory timers = SingleShotTimer::system();
    std::unique_ptr<OpenAIManager> openAI;
    std::unique_ptr<RecordingManager> recordingManager;
    FakeUpdater* updater = nullptr;
    std::unique_ptr<UpdateManager> updates;
    FakeInputDeviceMonitor microphoneDevice;
    MicrophoneAuthorization microphoneAccess{microphoneDevice};
    FakeWorkspace workspace;
    FakeUserNotificationCenter userNotifications;
    NotificationCenter detectionBus;
    int detectionAlerts = 0;
    std::unique_ptr<MeetingDetectionService> detection;
    // The screen's, once it has made it.
    MeetingDetectionViewModel* meetingDetection = nullptr;
    std::unique_ptr<SettingsView> view;
    int posted = 0;

private:
    Subscription changes;
};
