#pragma once

#include "transcription/RecordingManager.h"
#include "transcription/TranscriptionMethod.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// One line of the recording card about the local transcription model: what
// is being prepared and, for a download, how far it has come (0 to 1).
struct SidebarModelStatus {
    QString text;
    std::optional<double> progress;

    friend bool operator==(const SidebarModelStatus&, const SidebarModelStatus&) = default;
};

// What the recording manager says about the model, as the card shows it.
struct SidebarModelFacts {
    TranscriptionMethod method = TranscriptionMethod::openAI;
    QString selectedWhisperModel;
    QSet<QString> currentlyDownloadingModels;
    RecordingManager::ModelState whisperModelState = RecordingManager::ModelState::unloaded;
    QMap<QString, float> modelDownloadProgress;
    bool isTranscriptionModelLoading = false;
    // Why the model's last load failed; none while it loads or once loaded.
    std::optional<QString> modelLoadFailure;
};

// The card's model status line, or nothing when there is nothing to say (the
// cloud method, or a local model that is ready or idle). A failed load says why
// until the next one starts.
std::optional<SidebarModelStatus> modelStatus(const SidebarModelFacts& facts);
