#pragma once

#include <QColor>
#include <QString>

enum class TranscriptionMethod;

// What the transcription pane shows for each engine and for the Parakeet model's state.
namespace TranscriptionPaneTexts {

QString engineTitle(TranscriptionMethod method);
QString engineFooter(TranscriptionMethod method);

struct ParakeetStatus {
    QString text;
    QString symbol;
    QColor color;
    // The line below the status, saying the same in a sentence; empty after a
    // failed load, whose reason is shown instead.
    QString callout;
};
// "Downloading or loading" while loading, else "Ready" once loaded, else
// "Download or load failed" after a failed load, else "Will download on first use".
ParakeetStatus parakeetStatus(bool isLoading, bool isLoaded, bool hasFailed = false);

} // namespace TranscriptionPaneTexts
