#pragma once

#include "SidebarCard.h"
#include "SidebarModelStatus.h"

#include "ui/components/Mirrored.h"

#include <QUuid>

#include <optional>

class NavigationState;
class NotificationCenter;
class QLabel;
class QProgressBar;
class QToolButton;
class RecordingViewModel;

// The sidebar's card for the running meeting: a red dot and "Recording" (an
// orange dot and "Paused" while paused), the clock, the model status line, and
// buttons to pause or resume, stop without notes, and open the meeting with
// the cursor in its notes. A click elsewhere on the card opens the meeting too.
//
// Main thread only.
class SidebarRecordingControls : public SidebarCard {
    Q_OBJECT
public:
    SidebarRecordingControls(RecordingViewModel& session, NavigationState& navigationState,
                             NotificationCenter& commandBus, QWidget* parent = nullptr);

    void setStatus(const std::optional<SidebarModelStatus>& status);
    bool hasOpenableMeeting() const;
    // Selects the Meetings tab and asks for the running meeting's notes.
    void openActiveMeeting();

protected:
    QColor borderColor() const override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    QColor stateColor() const;

    RecordingViewModel& m_session;
    NavigationState& m_navigationState;
    NotificationCenter& m_commandBus;
    QWidget* m_dot;
    QLabel* m_state;
    QLabel* m_clock;
    QWidget* m_statusBlock;
    QLabel* m_statusText;
    QProgressBar* m_progress;
    QToolButton* m_pauseResume;
    QToolButton* m_stop;
    QToolButton* m_open;
    Mirrored<bool> m_isPaused;
    Mirrored<QString> m_recordingTime;
    Mirrored<std::optional<QUuid>> m_activeMeeting;
    Mirrored<std::optional<QUuid>> m_currentSessionNote;
};
