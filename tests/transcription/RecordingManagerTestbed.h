#pragma once

#include "ai/OpenAIManager.h"
#include "audio/AudioSourceManager.h"
#include "platform/InputDeviceMonitor.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/PulseAudioContext.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/FakeSpeechRecognizers.h"
#include "support/TemporaryHome.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/RecordingManager.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

// A microphone that is there or not, as the test says.
class FakeInputDevice : public InputDeviceMonitor {
public:
    bool present = true;
    bool hasDefaultInputDevice() const override { return present; }
    bool isRunningSomewhere() const override { return false; }
};

// Everything a RecordingManager works with, made for one test: a temporary home
// with its own settings file, recognizers whose model downloads the test drives
// (they never answer by themselves, and no recognizer can be created), a
// microphone and an OpenAI key check the test switches, and real transcription
// services whose setups (with their callbacks) are kept in the order they were made.
class RecordingManagerTestbed {
public:
    RecordingManagerTestbed() {
        recognizers.repository = QStringLiteral("brindlequorum/test-whisper-models");
        recognizers.modelFolder = home.filePath(QStringLiteral("Documents/huggingface/models/brindlequorum/test-whisper-models"));
        recognizers.whisperDownloads.setFallback(FakeAnswer::never());
        const auto unavailable = FakeAnswer::failed(QStringLiteral("No recognizer in this test"));
        for (auto* script : {&recognizers.whisperCreations, &recognizers.parakeetDownloads,
                             &recognizers.parakeetLoads, &recognizers.parakeetCreations})
            script->setFallback(unavailable);
    }

    TemporaryHome home;
    FakeSpeechRecognizers recognizers;
    FakeInputDevice microphoneDevice;
    MicrophoneAuthorization microphone{microphoneDevice};
    AudioSourceManager audioSources{PulseAudioContext::shared()};
    bool validKey = false;
    // Use provider settings over the test keyring (sharedProviders) instead of validKey and apiKey.
    bool sharedKeys = false;
    std::unique_ptr<OpenAIManager> sharedProviders;
    std::optional<QUrl> openAIBaseURL;
    std::optional<QString> apiKey;
    std::chrono::milliseconds recognizerTimeout = TranscriptionCollaborators::defaultRecognizerTimeout;
    QList<RecordingManager::TranscriptionServiceSetup> setups;
    QList<std::weak_ptr<CombinedTranscriptionService>> services;

    QString settingsPath() const { return home.filePath(QStringLiteral("defaults.json")); }

    UserDefaults& defaults() {
        if (!m_defaults)
            m_defaults = std::make_unique<UserDefaults>(SettingsFileWriter::shared(), settingsPath());
        return *m_defaults;
    }

    // The key check the manager uses, and the key the cloud path sends.
    OpenAIKeySource keySource() {
        return {.apiKey = [this] { return apiKey; }, .hasValidAPIKey = [this] { return validKey; }};
    }

    std::unique_ptr<RecordingManager> makeManager() {
        if (sharedKeys && !sharedProviders)
            sharedProviders = std::make_unique<OpenAIManager>(defaults(), OnDeviceLanguageModel::systemDefault(),
                                                              [] { return std::nullopt; });
        return std::make_unique<RecordingManager>(
            defaults(), audioSources, recognizers, microphone,
            [this] { return sharedKeys ? OpenAIKeySource::of(*sharedProviders).hasValidAPIKey() : validKey; },
            [this](RecordingManager::TranscriptionServiceSetup setup) {
                setups.append(setup);
                const CombinedTranscriptionService::Collaborators collaborators{
                    .recognizers = recognizers,
                    .keySource = sharedKeys ? OpenAIKeySource::of(*sharedProviders) : keySource(),
                    .openAIBaseURL = openAIBaseURL,
                    .recognizerTimeout = recognizerTimeout};
                auto service = CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback,
                                                                    setup.method, setup.whisperKitModelSize,
                                                                    std::nullopt, collaborators);
                services.append(service);
                return service;
            });
    }

private:
    std::unique_ptr<UserDefaults> m_defaults;
};

inline TranscriptionResult makeResult(qint64 chunkIndex, const QString& source, bool isEager,
                                      const QString& text = QStringLiteral("words"), bool isPartial = false) {
    TranscriptionResult result;
    result.text = text;
    result.timestamp = QDateTime::currentDateTimeUtc();
    result.isPartial = isPartial;
    result.chunkIndex = chunkIndex;
    result.source = source;
    result.isEager = isEager;
    return result;
}

// Results as a test writes them: "<index>-<source>-<e|f>", each with its own name as text.
inline QList<TranscriptionResult> parseResults(const QString& list) {
    QList<TranscriptionResult> results;
    for (const auto& item : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto parts = item.split(QLatin1Char('-'));
        results.append(makeResult(parts[0].toLongLong(), parts[1], parts[2] == QStringLiteral("e"), item));
    }
    return results;
}

inline QStringList resultIds(const QList<TranscriptionResult>& results) {
    QStringList ids;
    for (const auto& result : results)
        ids.append(result.id());
    return ids;
}
