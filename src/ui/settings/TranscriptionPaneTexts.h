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
};
// "Downloading or loading" while loading, else "Ready" once loaded, else
// "Download or load failed" after a failed load, else "Will download on first use".
ParakeetStatus parakeetStatus(bool isLoading, bool isLoaded, bool hasFailed = false);

} // namespace TranscriptionPaneTexts
