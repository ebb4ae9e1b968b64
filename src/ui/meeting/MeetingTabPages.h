#pragma once

#include "NotesTab.h"

#include "platform/SingleShotTimer.h"

#include <QStackedWidget>

class EditorTheme;
class NotesEditor;
class TranscriptBox;

// The pages behind the meeting screen's tabs: the transcript box and the My
// Notes and AI Summary editors, one shown at a time. The editors share the
// theme and the debounce interval; what the user types in them is reported
// through notesEdited and aiNotesEdited. Main thread only.
class MeetingTabPages : public QStackedWidget {
    Q_OBJECT
public:
    // `timers` runs the editors' delay before they take a text from outside.
    MeetingTabPages(const SingleShotTimer::Factory& timers, QWidget* parent = nullptr);

    void showTab(NotesTab tab);
    // The notes as the screen holds them; typing not reported yet wins.
    void setTexts(const QString& notes, const QString& aiNotes);
    void setTheme(const EditorTheme& theme);
    void setDebounceInterval(double seconds);
    // Reports now what the user typed in either editor and was not reported yet.
    void reportTypedText();

    TranscriptBox& transcriptBox() const { return *m_transcript; }
    NotesEditor& myNotesEditor() const { return *m_myNotes; }
    NotesEditor& aiSummaryEditor() const { return *m_aiSummary; }

signals:
    void notesEdited(const QString& notes);
    void aiNotesEdited(const QString& notes);

private:
    TranscriptBox* m_transcript;
    NotesEditor* m_myNotes;
    NotesEditor* m_aiSummary;
};
