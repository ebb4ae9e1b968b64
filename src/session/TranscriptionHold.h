#pragma once

#include "transcription/TranscriptionMethod.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// Why a meeting's words are not being transcribed while it records: the
// chosen on-device model is not on this computer, or it is and failed to
// load. Its chunks' sound is kept and their words are added to the meeting
// once the model is ready; the user is told so, with what to do.
struct TranscriptionHold {
    // What the user can do about it.
    enum class Remedy {
        // Download the model in Settings › Transcription.
        download,
        // Load the model again (and download it, for Parakeet).
        retry,
        // Download the model again, which replaces damaged files, or load it again.
        downloadAgain,
    };

    // What the recording manager says of the chosen model.
    struct Facts {
        TranscriptionMethod method = TranscriptionMethod::openAI;
        QString whisperModel;
        QSet<QString> downloadedModels;
        QSet<QString> downloadingModels;
        bool modelLoaded = false;
        std::optional<QString> loadFailure;
        // Whether the meeting still records: while it does, the transcription
        // settings are locked, so the text sends the user there only once it stops.
        bool recording = false;
    };

    // What the user asked for last, which runs now: the hold says so until it
    // ends, and then says again why the words wait, or goes.
    enum class Attempt { none, loading, downloading };

    // The meeting (note) whose words wait.
    QUuid meeting;
    QString text;
    Remedy remedy = Remedy::download;
    Attempt attempt = Attempt::none;

    bool operator==(const TranscriptionHold&) const = default;

    // The hold of a meeting with these facts, recording now or just stopped;
    // none while the model is ready, loading, or the method is not on the device.
    static std::optional<TranscriptionHold> of(const QUuid& meeting, const Facts& facts);
    // This hold while the attempt the user asked for runs.
    TranscriptionHold trying(Attempt attempt) const;
};
