#pragma once

#include "OpenAIKeySource.h"

#include "platform/SingleShotTimer.h"

#include <QUrl>

#include <chrono>
#include <optional>

class SpeechRecognizers;

// What the transcription service works with, built with designated
// initializers. The recognizers and the key source are always given; every
// other empty member takes its default.
struct TranscriptionCollaborators {
    static constexpr std::chrono::milliseconds defaultRecognizerTimeout = std::chrono::minutes(5);

    SpeechRecognizers& recognizers; // outlives the service
    OpenAIKeySource keySource;
    std::optional<QUrl> openAIBaseURL = std::nullopt; // https://api.openai.com/v1
    // How long one recognizer call may take before its file is given up.
    std::chrono::milliseconds recognizerTimeout = defaultRecognizerTimeout;
    // How long a finished chunk waits, twice, for a local model that is loading.
    std::chrono::milliseconds modelWait = std::chrono::milliseconds(2000);
    // The timers those waits run on.
    SingleShotTimer::Factory timers = {}; // SingleShotTimer::system()
    // The pause before a chunk's files are mixed for the cloud, so the writer has let go of them.
    std::chrono::milliseconds mixDelay = std::chrono::milliseconds(500);
    // How long an upload may go without progress before it fails as timed out.
    std::chrono::milliseconds uploadTimeout = std::chrono::seconds(60);
};
