#pragma once

#include "session/TranscriptionHold.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// On a meeting's screen, while the meeting's words are not being transcribed
// (TranscriptionHold): says why in plain text, with the one button that gets
// the model: the transcription settings, where it is downloaded, or another
// try of its download and load. Takes no room while there is none. Main thread only.
class TranscriptionHoldBanner : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        // Opens Settings › Transcription; without it the banner offers no button for a download.
        std::function<void()> openTranscriptionSettings;
        std::function<void()> retry;
    };

    TranscriptionHoldBanner(Actions actions, QWidget* parent = nullptr);

    void setHold(const std::optional<TranscriptionHold>& hold);

private:
    void restyle();
    void act();

    Actions m_actions;
    std::optional<TranscriptionHold> m_hold;
    QLabel* m_text;
    QPushButton* m_action;
};
