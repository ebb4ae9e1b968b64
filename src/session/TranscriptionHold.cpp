#include "TranscriptionHold.h"

#include "transcription/WhisperModelOption.h"

namespace {

const QString keptSound = QStringLiteral("This meeting's sound is kept, and its words are added to it once the model is ready.");

// Its words wait as it records, or waited until it stopped.
QString notTranscribed(bool recording) {
    return recording ? QStringLiteral("This meeting's words are not being transcribed: ")
                     : QStringLiteral("This meeting's words were not transcribed: ");
}

// The settings can be changed only once the meeting stops.
QString inTranscriptionSettings(bool recording) {
    return recording ? QStringLiteral("in Settings \u203a Transcription once the meeting stops. ")
                     : QStringLiteral("in Settings \u203a Transcription. ");
}

// The title the transcription pane's menu shows, or the id of a model it does not offer.
QString whisperTitle(const QString& model) {
    const auto option = WhisperModelOption::withId(model);
    return option ? option->title : model;
}

QString whisperMissingText(const QString& model, bool recording) {
    return notTranscribed(recording) +
           QStringLiteral("the Whisper model \u201c%1\u201d is not on this computer. Download it ").arg(whisperTitle(model)) +
           inTranscriptionSettings(recording) + keptSound;
}

// The engine's failure names files and parsers, nothing the user can act on: the log has it.
QString whisperFailedText(const QString& model, bool recording) {
    return notTranscribed(recording) +
           QStringLiteral("the Whisper model \u201c%1\u201d is on this computer but could not be loaded; its "
                          "files may be damaged. Download it again, press Try Again, or choose another model ")
               .arg(whisperTitle(model)) +
           inTranscriptionSettings(recording) + keptSound;
}

// The failure is said for the user already (OnDeviceEngines), with what to do.
QString parakeetFailedText(const QString& failure, bool recording) {
    return notTranscribed(recording) + QStringLiteral("the Parakeet model is not ready. ") + failure +
           QLatin1Char(' ') + keptSound;
}

} // namespace

std::optional<TranscriptionHold> TranscriptionHold::of(const QUuid& meeting, const Facts& facts) {
    if (facts.modelLoaded)
        return std::nullopt;
    switch (facts.method) {
    case TranscriptionMethod::openAI:
        return std::nullopt;
    case TranscriptionMethod::whisperKit:
        if (facts.downloadingModels.contains(facts.whisperModel))
            return std::nullopt;
        // Only a model on disk is loaded, and fails to.
        if (facts.loadFailure)
            return TranscriptionHold{meeting, whisperFailedText(facts.whisperModel, facts.recording),
                                     Remedy::downloadAgain};
        if (!facts.downloadedModels.contains(facts.whisperModel))
            return TranscriptionHold{meeting, whisperMissingText(facts.whisperModel, facts.recording),
                                     Remedy::download};
        return std::nullopt;
    case TranscriptionMethod::fluidAudio:
        if (facts.loadFailure)
            return TranscriptionHold{meeting, parakeetFailedText(*facts.loadFailure, facts.recording), Remedy::retry};
        return std::nullopt;
    }
    return std::nullopt;
}

TranscriptionHold TranscriptionHold::trying(Attempt what) const {
    TranscriptionHold shown = *this;
    shown.attempt = what;
    if (what == Attempt::none)
        return shown;
    shown.text = (what == Attempt::downloading ? QStringLiteral("Downloading the model again\u2026 ")
                                               : QStringLiteral("Trying to load the model again\u2026 ")) +
                 keptSound;
    return shown;
}
