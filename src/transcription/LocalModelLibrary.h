#pragma once

#include "platform/Error.h"
#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class SpeechRecognizers;
class UserDefaults;

// The local Whisper models: which are on disk (kept in the settings as
// "downloadedWhisperKitModels"), and their downloads with progress and a watchdog
// that fails a download whose progress has stalled. Main thread only.
class LocalModelLibrary : public QObject, public ObservableObject {
    Q_OBJECT
public:
    // The watchdog's tick, the time without progress after which a download
    // counts as stalled, and how long a finished download shows 1.0. Only tests
    // shorten them.
    struct WatchdogTiming {
        std::chrono::milliseconds tick{5000};
        std::chrono::milliseconds stallLimit{60000};
        std::chrono::milliseconds finishDelay{500};
    };

    LocalModelLibrary(UserDefaults& defaults, SpeechRecognizers& recognizers, QObject* parent = nullptr);
    ~LocalModelLibrary() override;

    Published<QSet<QString>> downloadedModels{*this};
    Published<QMap<QString, float>> modelDownloadProgress{*this};
    Published<QSet<QString>> currentlyDownloadingModels{*this};
    WatchdogTiming watchdogTiming;

    // Reads the stored set.
    void load();
    void save();
    // Replaces the set with the known model folders found on disk, plus
    // `loaded` (a model the transcription service holds), and stores it.
    void refresh(const std::optional<QString>& loaded);
    // Counts a model as downloaded without storing the set.
    void markDownloaded(const QString& id);
    // Starts downloading a model into the recognizers' model folder; a model
    // the recognizer placed elsewhere is moved there.
    void download(const QString& id);

signals:
    // A download ended: the model is in the stored set (after it has shown 1.0
    // for the finish delay), or the download failed or stalled.
    void downloadFinished(const QString& id);
    void downloadFailed(const QString& id, const Error& error);

private:
    struct Download;

    void watchdogTick(const std::shared_ptr<Download>& download);
    void succeeded(const QString& id);
    void failed(const QString& id, const Error& error);
    void forget(const QString& id);

    UserDefaults& m_defaults;
    SpeechRecognizers& m_recognizers;
};
