#pragma once

#include "WhisperModelStatus.h"

#include <QWidget>

class AppButton;
class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QPushButton;
class QVariantAnimation;
class SettingsResultView;

// The selected Whisper model's state in the transcription pane: a symbol, a
// title and a detail line for the state; the progress while downloading; the
// reason the last download failed; "Download Model", "Download Again" (files
// on disk that failed to load) or "Refresh Status", and a badge as the flags say. The symbol pulses when the state changes, and keeps
// pulsing while the model downloads or is prepared. Main thread only.
class WhisperModelStatusCard : public QWidget {
    Q_OBJECT
public:
    explicit WhisperModelStatusCard(QWidget* parent = nullptr);

    void setStatus(const QString& modelTitle, const WhisperModelStatus::Flags& flags, float progress);
    // Shown under the state while not empty; the text may come from a server.
    void setFailureMessage(const QString& message);

    WhisperModelStatus::State state() const { return m_state; }

signals:
    void downloadRequested();
    void refreshRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void pulse(bool repeating);

    WhisperModelStatus::State m_state = WhisperModelStatus::State::needsDownload;
    WhisperModelStatus::Flags m_flags;
    WhisperModelStatus::Badge m_badge = WhisperModelStatus::Badge::none;
    QLabel* m_symbol;
    QGraphicsOpacityEffect* m_symbolOpacity;
    QVariantAnimation* m_pulse;
    QLabel* m_title;
    QLabel* m_detail;
    QWidget* m_progressRow;
    QProgressBar* m_progress;
    QLabel* m_progressText;
    SettingsResultView* m_failure;
    AppButton* m_downloadButton;
    QPushButton* m_refreshButton;
    QWidget* m_badgeRow;
    QLabel* m_badgeSymbol;
    QLabel* m_badgeText;
};
