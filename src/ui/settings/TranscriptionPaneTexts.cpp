/*
 * Supplies the wording, symbol names and colours for the transcription pane as functions of their
 * arguments, without any state of their own.
 */
#include "TranscriptionPaneTexts.h"

#include "transcription/TranscriptionMethod.h"
#include "ui/components/Color.h"

namespace TranscriptionPaneTexts {

// The other engines show their raw value, so renaming one changes the visible title too.
QString engineTitle(TranscriptionMethod method) {
    // Only Parakeet's title says more than its stored name.
    return method == TranscriptionMethod::fluidAudio ? QStringLiteral("NVIDIA Parakeet (Local)")
                                                     : TranscriptionMethods::rawValue(method);
}

QString engineFooter(TranscriptionMethod method) {
    switch (method) {
    case TranscriptionMethod::openAI:
        return QStringLiteral("Cloud-based transcription using OpenAI's Whisper API. Requires internet and API key.");
    case TranscriptionMethod::whisperKit:
        return QStringLiteral("Offline transcription using Whisper, processed locally on your device.");
    // Parakeet takes the return after the switch, which also gives any unlisted value a text.
    case TranscriptionMethod::fluidAudio:
        break;
    }
    return QStringLiteral("On-device transcription using NVIDIA Parakeet, processed locally on your device.");
}

// The first condition that holds wins: with isLoading and hasFailed both true the result is
// "Downloading or loading", so an earlier failure does not cover a running attempt.
ParakeetStatus parakeetStatus(bool isLoading, bool isLoaded, bool hasFailed) {
    if (isLoading)
        return {QStringLiteral("Downloading or loading"), QStringLiteral("arrow.down.circle"), Color::secondaryText(),
                QStringLiteral("NVIDIA Parakeet is being downloaded or loaded now.")};
    if (isLoaded)
        return {QStringLiteral("Ready"), QStringLiteral("checkmark.circle.fill"), Color::success(),
                QStringLiteral("NVIDIA Parakeet is on this computer and ready to use.")};
    // The empty callout makes the pane hide that line.
    if (hasFailed)
        return {QStringLiteral("Download or load failed"), QStringLiteral("exclamationmark.triangle.fill"),
                Color::error(), QString()};
    return {QStringLiteral("Will download on first use"), QStringLiteral("icloud.and.arrow.down"),
            Color::secondaryText(), QStringLiteral("NVIDIA Parakeet downloads automatically the first time you use it.")};
}

} // namespace TranscriptionPaneTexts
