#pragma once

#include <QWidget>

class ExternalAIPromptButton;
class MeetingTitleField;
class NotesTabSwitch;
class Pasteboard;
class QAbstractButton;
class QDateTime;
class QLabel;

// The top of the meeting screen: a back arrow to the meetings list before the
// meeting's date, its title (edited in place) and the tab switch on the left;
// Ask AI and Resume Recording on the right. The screen decides what they show.
// The arrow is for the mouse; the keyboard has Go › Back (Ctrl+[).
// Main thread only.
class MeetingHeader : public QWidget {
    Q_OBJECT
public:
    explicit MeetingHeader(Pasteboard& pasteboard, QWidget* parent = nullptr);

    // "May 1, 2024, 9:30 AM" in the user's locale and time zone, the time without seconds.
    static QString dateText(const QDateTime& createdAt);
    void setDate(const QDateTime& createdAt);
    // Follows the appearance.
    void restyle();

    QLabel& dateLabel() const { return *m_date; }
    MeetingTitleField& titleField() const { return *m_titleField; }
    NotesTabSwitch& tabSwitch() const { return *m_tabSwitch; }
    ExternalAIPromptButton& askAIButton() const { return *m_askAI; }
    QAbstractButton& resumeButton() const { return *m_resume; }
    QAbstractButton& backButton() const { return *m_back; }

signals:
    void backRequested();

private:
    QAbstractButton* m_back;
    QLabel* m_date;
    MeetingTitleField* m_titleField;
    NotesTabSwitch* m_tabSwitch;
    ExternalAIPromptButton* m_askAI;
    QAbstractButton* m_resume;
};
