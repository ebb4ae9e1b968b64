#include "TranscriptionHold.h"

namespace {

const QString keptSound = QStringLiteral("This meeting's sound is kept, and its words are added to it once the model is ready.");

QString whisperMissingText(const QString& model) {
    return QStringLiteral("This meeting's words are not being transcribed: the Whisper model \u201c%1\u201d is not "
                          "on this computer. Download it in Settings \u203a Transcription (the settings can be "
                          "changed once the meeting stops). ")
               .arg(model) +
           keptSound;
}

QString whisperFailedText(const QString& model, const QString& failure) {
    return QStringLiteral("This meeting's words are not being transcribed: the Whisper model \u201c%1\u201d is on "
                          "this computer but could not be loaded (%2). Press Try Again, or choose another model "
                          "in Settings \u203a Transcription once the meeting stops. ")
               .arg(model, failure) +
           keptSound;
}

QString parakeetFailedText(const QString& failure) {
    return QStringLiteral("This meeting's words are not being transcribed: the Parakeet model could not be "
                          "downloaded or loaded (%1). Check the internet connection and press Try Again. ")
               .arg(failure) +
           keptSound;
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
            return TranscriptionHold{meeting, whisperFailedText(facts.whisperModel, *facts.loadFailure),
                                     Remedy::retry};
        if (!facts.downloadedModels.contains(facts.whisperModel))
            return TranscriptionHold{meeting, whisperMissingText(facts.whisperModel), Remedy::download};
        return std::nullopt;
    case TranscriptionMethod::fluidAudio:
        if (facts.loadFailure)
            return TranscriptionHold{meeting, parakeetFailedText(*facts.loadFailure), Remedy::retry};
        return std::nullopt;
    }
    return std::nullopt;
}
