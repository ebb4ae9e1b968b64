#pragma once

#include <QList>
#include <QString>

#include <optional>

// A local Whisper model the user can choose: the id the recording manager and
// the model store know, the title the user reads (in the transcription pane's
// menu and wherever the model is named) and the line under the menu.
struct WhisperModelOption {
    QString id;
    QString title;
    QString detail;

    // The six models, in menu order; the first is the recording manager's default.
    static const QList<WhisperModelOption>& all();
    static std::optional<WhisperModelOption> withId(const QString& id);
};
