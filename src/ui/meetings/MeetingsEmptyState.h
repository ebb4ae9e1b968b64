#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// What the list shows when no meeting is stored: the waveform, "No Meetings
// Yet", a line on what recording gives, and "Start New Meeting". While the
// notes store can't be read it says that instead, since meetings may be there.
class MeetingsEmptyState : public QWidget {
    Q_OBJECT
public:
    MeetingsEmptyState(std::function<void()> onStartNewMeeting, QWidget* parent = nullptr);

    void setStoreUnreadable(bool unreadable);

private:
    void restyle();
    void setTexts(const QString& title, const QString& message);

    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_message;
};
