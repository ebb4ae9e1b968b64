#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// What the list shows when no meeting is stored: the waveform, "No Meetings
// Yet", a line on what recording gives, and "Start New Meeting".
class MeetingsEmptyState : public QWidget {
    Q_OBJECT
public:
    MeetingsEmptyState(std::function<void()> onStartNewMeeting, QWidget* parent = nullptr);

private:
    void restyle();

    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_message;
};
