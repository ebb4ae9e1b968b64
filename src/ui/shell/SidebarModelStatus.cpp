/*
 * Turns a snapshot of model facts into at most one status line, keeping no state of its own. The
 * transcription method picks the branch, and inside it the first matching test wins. For Whisper
 * that order is download, engine state, loading flag, load failure. Only the download line carries
 * a progress value.
 */
#include "SidebarModelStatus.h"

std::optional<SidebarModelStatus> modelStatus(const SidebarModelFacts& facts) {
    using State = RecordingManager::ModelState;
    switch (facts.method) {
    case TranscriptionMethod::openAI:
        return std::nullopt;
    case TranscriptionMethod::whisperKit: {
        const QString& model = facts.selectedWhisperModel;
        // Either sign of a download is enough. A model with no entry in the progress map yet
        // counts as 0, so the line still has a progress value and the bar shows empty instead of
        // disappearing.
        if (facts.currentlyDownloadingModels.contains(model) || facts.whisperModelState == State::downloading)
            return SidebarModelStatus{QObject::tr("Downloading Whisper model"),
                                      double(facts.modelDownloadProgress.value(model, 0.0f))};
        switch (facts.whisperModelState) {
        case State::loaded:
        case State::prewarmed:
            return std::nullopt;
        case State::loading:
        case State::prewarming:
        case State::downloaded:
            return SidebarModelStatus{QObject::tr("Preparing Whisper model"), std::nullopt};
        // These states decide nothing alone, so the loading flag and the failure are asked next.
        // Downloading has already returned above.
        case State::unloaded:
        case State::unloading:
        case State::downloading:
            break;
        }
        // Loading is tested before the failure, so a new attempt hides the reason left by an
        // earlier one.
        if (facts.isTranscriptionModelLoading)
            return SidebarModelStatus{QObject::tr("Preparing Whisper model"), std::nullopt};
        // The engine's reason names files; the meeting's banner says what to do.
        if (facts.modelLoadFailure)
            return SidebarModelStatus{QObject::tr("Whisper model could not be loaded"), std::nullopt};
        break;
    }
    case TranscriptionMethod::fluidAudio:
        if (facts.isTranscriptionModelLoading)
            return SidebarModelStatus{QObject::tr("Preparing Parakeet model"), std::nullopt};
        // The why and what to do are the meeting's banner's and the settings'; a line says no more.
        if (facts.modelLoadFailure)
            return SidebarModelStatus{QObject::tr("Parakeet model is not ready"), std::nullopt};
        break;
    }
    return std::nullopt;
}
