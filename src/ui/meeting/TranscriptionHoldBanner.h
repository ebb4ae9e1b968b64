#pragma once

#include "session/TranscriptionHold.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// On a meeting's screen, while the meeting's words are not being transcribed
// (TranscriptionHold): says why in plain text, with the buttons that get the
// model: the transcription settings, where it is downloaded; another try of
// its download and load; or, for a model on disk that fails to load, its
// download again beside another try. While an attempt the user asked for
// runs, says so; each new text is announced to screen readers. Takes no room
// while there is none. Main thread only.
class TranscriptionHoldBanner : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        // Opens Settings › Transcription; without it the banner offers no button for a download.
        std::function<void()> openTranscriptionSettings;
        std::function<void()> retry;
        // Downloads the model again, replacing damaged files.
        std::function<void()> downloadAgain;
    };

    TranscriptionHoldBanner(Actions actions, QWidget* parent = nullptr);

    void setHold(const std::optional<TranscriptionHold>& hold);

private:
    void restyle();
    QPushButton* addButton(const QString& name, const QString& text, const std::function<void()>& action);

    Actions m_actions;
    std::optional<TranscriptionHold> m_hold;
    QLabel* m_text;
    QPushButton* m_openSettings;
    QPushButton* m_downloadAgain;
    QPushButton* m_retry;
};
