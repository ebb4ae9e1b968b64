#pragma once

#include "FloatingBarState.h"

#include "platform/Subscription.h"

#include <QWidget>

#include <vector>

class FloatingBarIconButton;
class GenerateNotesButton;
class NotificationCenter;
class Pasteboard;
class QLabel;
class RecordingViewModel;
class StatusIndicator;
class TranscriptOverlayPresenter;

// The control strip of the meeting being recorded, pinned to the bottom of its
// meeting screen: the phase ("Starting", "Recording", "Paused", "Finalizing",
// "Generating") with the elapsed time, pause and resume, the live transcript
// (also Ctrl+T, "ToggleTranscriptCommand"), the microphone, and Generate notes,
// which finishes the meeting with AI notes once it is paused.
//
// The bar keeps no meeting data: it redraws from the session's published state
// and each click runs one session operation on a later turn of the event loop,
// never waiting for it. Its only state is whether the transcript is open.
//
// Main thread only.
class ActiveMeetingFloatingBar : public QWidget {
    Q_OBJECT
public:
    ActiveMeetingFloatingBar(RecordingViewModel& session, NotificationCenter& commandBus,
                             Pasteboard& pasteboard, QWidget* parent = nullptr);
    ~ActiveMeetingFloatingBar() override;

    FloatingBarState state() const;
    // Whether the transcript overlay is open.
    bool showTranscript() const;
    TranscriptOverlayPresenter& transcriptOverlay() const { return *m_overlay; }

    StatusIndicator& indicator() const { return *m_indicator; }
    QLabel& statusLabel() const { return *m_status; }
    QLabel& timeLabel() const { return *m_time; }
    FloatingBarIconButton& pauseResumeButton() const { return *m_pauseResume; }
    FloatingBarIconButton& transcriptButton() const { return *m_transcript; }
    FloatingBarIconButton& microphoneButton() const { return *m_microphone; }
    GenerateNotesButton& generateButton() const { return *m_generate; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildLayout();
    void scheduleRefresh();
    void refresh();
    void restyle();
    void pauseOrResume();
    void toggleMicrophone();
    void generateNotes();

    RecordingViewModel& m_session;
    std::vector<Subscription> m_subscriptions;
    bool m_refreshScheduled = false;

    StatusIndicator* m_indicator = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_time = nullptr;
    QWidget* m_divider = nullptr;
    FloatingBarIconButton* m_pauseResume = nullptr;
    FloatingBarIconButton* m_transcript = nullptr;
    FloatingBarIconButton* m_microphone = nullptr;
    GenerateNotesButton* m_generate = nullptr;
    TranscriptOverlayPresenter* m_overlay = nullptr;
};
