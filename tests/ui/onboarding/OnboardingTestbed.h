#pragma once

#include "ai/KeychainManager.h"
#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "audio/PermissionsManager.h"
#include "platform/DesktopSettingsPanel.h"
#include "platform/InputDeviceMonitor.h"
#include "platform/MainThread.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/PulseAudioContext.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/FakeOpenAIServer.h"
#include "support/ManualClock.h"
#include "support/RegisteredOnboardingServices.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

// A default input device that is there or not, as the test says.
class FakeInputDevice final : public InputDeviceMonitor {
public:
    bool hasDefaultInputDevice() const override { return present; }
    bool isRunningSomewhere() const override { return false; }

    bool present = true;
};

// An on-device model whose availability the test sets; it never generates.
class AvailabilityOnlyModel final : public OnDeviceLanguageModel {
public:
    Availability availability() const override { return current; }
    void respond(const std::optional<QString>&, const QString&, const GenerationOptions&, QObject* context,
                 Completion completion) override {
        MainThread::post(context, [completion] { completion(Error{QStringLiteral("test"), 1, QStringLiteral("no")}); });
    }

    Availability current = Availability::unsupportedSystem;
};

// A sound server that takes every connection and never answers, while the
// object lives: every permission check hangs, so the permission flags stay
// as the test sets them. The hanging checks hold threads of the shared pool,
// which grows meanwhile so that other work still runs. Closing the server lets
// the hanging checks fail, and waits until they have.
class SilentSoundServer {
public:
    SilentSoundServer()
        : m_previous(qgetenv("PULSE_SERVER")), m_previousThreads(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(m_previousThreads, 256));
        m_server.listen(m_dir.filePath(QStringLiteral("native")));
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (auto* socket = m_server.nextPendingConnection())
                socket->setParent(&m_server);
        });
        qputenv("PULSE_SERVER", ("unix:" + m_server.fullServerName()).toUtf8());
    }
    ~SilentSoundServer() {
        if (m_previous.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", m_previous);
        for (auto* socket : m_server.findChildren<QLocalSocket*>())
            socket->abort();
        m_server.close();
        // The checks that hung now fail; they run on the shared pool.
        QThreadPool::globalInstance()->waitForDone(10000);
        QThreadPool::globalInstance()->setMaxThreadCount(m_previousThreads);
    }
    SilentSoundServer(const SilentSoundServer&) = delete;
    SilentSoundServer& operator=(const SilentSoundServer&) = delete;

private:
    QTemporaryDir m_dir;
    QLocalServer m_server;
    QByteArray m_previous;
    int m_previousThreads;
};

// Everything the onboarding works with, made for one test: a settings file in
// a folder of its own with a documents folder beside it, the test keyring
// without provider credentials, real provider settings, a summary service with
// time-outs half as long (a model list's 5 s, room for the answer of the local
// server on a loaded machine, where a twentieth, 0.5 s, ran out before it), one
// fake OpenAI-compatible server for LM Studio and Ollama, a microphone and an
// on-device model the test switches, a folder of programs where the test
// installs sound settings, and a clock the test advances for the steps' delays.
class OnboardingTestbed {
public:
    explicit OnboardingTestbed(const QString& provider = QStringLiteral("OpenAI")) {
        for (const auto each : APIProviders::allCases)
            if (const auto account = KeychainManager::account(each))
                KeychainManager::remove(*account);
        QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        documents = m_dir.filePath(QStringLiteral("Documents"));
        defaults.set(QStringLiteral("selectedProvider"), provider);
        defaults.set(QStringLiteral("lmStudioBaseURL"), server.url(QStringLiteral("/v1")).toString());
        defaults.set(QStringLiteral("ollamaBaseURL"), server.url(QStringLiteral("/v1")).toString());
        restartProviderSettings();
    }

    // New provider settings, as at the next start: they read the keyring afresh.
    void restartProviderSettings() {
        openAI = std::make_unique<OpenAIManager>(defaults, onDevice, [] { return std::nullopt; });
    }

    OnboardingServices services() { return services(onDevice); }
    // With another on-device model than the testbed's.
    OnboardingServices services(const OnDeviceLanguageModel& onDeviceModel) {
        OnboardingServices result = onboardingServices(permissions, *openAI, summary, defaults, onDeviceModel,
                                                       microphoneAuthorization, soundSettings);
        result.isLMStudioInstalled = [installed = lmStudioInstalled] { return installed; };
        result.documentsFolder = [this] { return documents; };
        result.openURL = [this](const QUrl& url) { openedURLs.append(url); };
        result.timers = clock.timers();
        return result;
    }

    // Puts a sound settings program in place that leaves `marker` when it runs.
    void installSoundSettings(const QString& program = QStringLiteral("pavucontrol")) {
        QFile script(QDir(programs()).filePath(program));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(soundSettingsMarker()).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    QString soundSettingsMarker() const { return m_dir.filePath(QStringLiteral("sound-settings-opened")); }
    QString programs() const { return m_dir.filePath(QStringLiteral("bin")); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    static QByteArray lmStudioModels(const QList<std::pair<QString, QString>>& keysAndNames) {
        QStringList entries;
        for (const auto& [key, name] : keysAndNames)
            entries.append(QStringLiteral(R"({"type":"llm","key":"%1","display_name":"%2"})").arg(key, name));
        entries.append(QStringLiteral(R"({"type":"embedding","key":"embedder"})"));
        return QStringLiteral(R"({"models":[%1]})").arg(entries.join(QLatin1Char(','))).toUtf8();
    }

    // A port on this machine where nothing listens.
    static quint16 closedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

    int requestsTo(const QString& path) const {
        return int(std::count_if(server.requests().begin(), server.requests().end(),
                                 [&](const auto& request) { return request.path == path; }));
    }

private:
    QTemporaryDir m_dir;

public:
    UserDefaults defaults{SettingsFileWriter::shared(), m_dir.filePath(QStringLiteral("defaults.json"))};
    FakeOpenAIServer server;
    AvailabilityOnlyModel onDevice;
    FakeInputDevice microphone;
    MicrophoneAuthorization microphoneAuthorization{microphone};
    DesktopSettingsPanel soundSettings = DesktopSettingsPanel::sound({programs()});
    MeetingSummaryService summary{onDevice, 0.5};
    PermissionsManager permissions{defaults, PulseAudioContext::shared()};
    bool lmStudioInstalled = false;
    std::optional<QString> documents;
    QList<QUrl> openedURLs;
    ManualClock clock;
    std::unique_ptr<OpenAIManager> openAI;
};
