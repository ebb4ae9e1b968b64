/*
 * Stacks the transcript and two notes editors, and treats the editors as a pair. Texts, theme,
 * debounce interval and the request to report typing go to both, whichever page is in front, so a
 * hidden editor is up to date when its tab is chosen. Each editor's change signal is forwarded
 * under its own name, which tells the receiver which text changed.
 */
#include "MeetingTabPages.h"

#include "MarkdownEditorView.h"
#include "NotesEditor.h"
#include "TranscriptBox.h"
#include "TranscriptTextView.h"

MeetingTabPages::MeetingTabPages(const SingleShotTimer::Factory& timers, QWidget* parent)
    : QStackedWidget(parent), m_transcript(new TranscriptBox(this)), m_myNotes(new NotesEditor(this, timers)),
      m_aiSummary(new NotesEditor(this, timers)) {
    // The first page added becomes the current one, so the transcript is in front until showTab is
    // called.
    addWidget(m_transcript);
    addWidget(m_myNotes);
    addWidget(m_aiSummary);
    // Each page reads as the tab that shows it.
    m_transcript->textView().setAccessibleName(NotesTabs::rawValue(NotesTab::transcript));
    m_myNotes->view().setAccessibleName(NotesTabs::rawValue(NotesTab::myNotes));
    m_aiSummary->view().setAccessibleName(NotesTabs::rawValue(NotesTab::aiSummary));
    connect(&m_myNotes->view(), &MarkdownEditorView::markdownTextChanged, this,
            &MeetingTabPages::notesEdited);
    connect(&m_aiSummary->view(), &MarkdownEditorView::markdownTextChanged, this,
            &MeetingTabPages::aiNotesEdited);
}

void MeetingTabPages::showTab(NotesTab tab) {
    switch (tab) {
    case NotesTab::transcript:
        setCurrentWidget(m_transcript);
        break;
    case NotesTab::myNotes:
        setCurrentWidget(m_myNotes);
        break;
    case NotesTab::aiSummary:
        setCurrentWidget(m_aiSummary);
        break;
    }
}

void MeetingTabPages::setTexts(const QString& notes, const QString& aiNotes) {
    m_myNotes->view().setMarkdownText(notes);
    m_aiSummary->view().setMarkdownText(aiNotes);
}

void MeetingTabPages::setTheme(const EditorTheme& theme) {
    m_myNotes->setTheme(theme);
    m_aiSummary->setTheme(theme);
}

void MeetingTabPages::setDebounceInterval(double seconds) {
    m_myNotes->view().setDebounceInterval(seconds);
    m_aiSummary->view().setDebounceInterval(seconds);
}

void MeetingTabPages::reportTypedText() {
    // Both editors are asked, since the user may have typed in one and switched tabs before its
    // text was reported.
    m_myNotes->view().reportTypedText();
    m_aiSummary->view().reportTypedText();
}
