#pragma once

#include "MeetingScreenServices.h"
#include "NotesTab.h"
#include "TranscriptEntries.h"

#include "platform/Subscription.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AIGenerationStatusView;
class EditorThemeController;
class ExternalAIPromptButton;
class KeyboardMonitor;
class MeetingNoteModel;
class MeetingTitleField;
class MeetingsViewModel;
class NavigationState;
class NotesEditor;
class NotesTabSwitch;
class QAbstractButton;
class QLabel;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;
class TranscriptBox;
struct Note;
struct TranscriptionResult;

// The screen of one meeting: its date and title (edited in place), the tabs
// Transcript, My Notes and AI Summary, the Ask AI button and, for a meeting
// not running, Resume Recording. While the note is the meeting the session
// carries, the screen is that meeting's workspace: title and notes are the
// session's, the tabs shrink, a status card reports the finishing steps and
// the running meeting's control bar sits at the bottom.
//
// Shown, it marks itself as the presented meeting and watches Ctrl+= / Ctrl+-
// for the editor's font size. Left (hidden, destroyed, its window closed or
// the application quitting), it saves unsaved edits before returning.
//
// Main thread only.
class MeetingView : public QWidget {
    Q_OBJECT
public:
    using TranscriptEntry = ::TranscriptEntry;

    MeetingView(const Note& note, MeetingsViewModel& viewModel, NavigationState& navigationState,
                QWidget* parent = nullptr, MeetingScreenServices services = MeetingScreenServices::shared());
    ~MeetingView() override;

    NotesTab selectedNotesTab() const { return m_selectedNotesTab; }
    void setSelectedNotesTab(NotesTab tab);
    QList<NotesTab> availableTabs() const;
    bool showsFloatingBar() const;
    QString plainTranscript() const;
    // Ascending by time: the session's live results for the running meeting,
    // the note's stored ones otherwise (none when they cannot be read).
    QList<TranscriptionResult> transcriptResults() const;
    bool hasTranscript() const;
    QUuid notesEditorFocusRequest() const { return m_notesEditorFocusRequest; }

    // While the session records this meeting only My Notes is offered.
    void ensureValidTab();
    void resumeShownMeeting();
    void copyTranscript();

    MeetingNoteModel& noteModel() const { return *m_model; }
    EditorThemeController& editorTheme() const { return *m_theme; }
    MeetingTitleField& titleField() const { return *m_titleField; }
    NotesTabSwitch& tabSwitch() const { return *m_tabSwitch; }
    NotesEditor& myNotesEditor() const { return *m_myNotes; }
    NotesEditor& aiSummaryEditor() const { return *m_aiSummary; }
    TranscriptBox& transcriptBox() const { return *m_transcript; }
    ExternalAIPromptButton& askAIButton() const { return *m_askAI; }
    QAbstractButton& resumeButton() const { return *m_resume; }
    // The status card while one is shown.
    AIGenerationStatusView* generationStatus() const { return m_status; }
    // The running meeting's control bar while one is shown.
    QWidget* floatingBar() const { return m_floatingBar; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void scheduleRefresh();
    void refresh();
    void render();
    void renderTranscript();
    void renderStatusLine();
    void renderFloatingBar();
    void restyle();
    void selectAISummaryIfReady();
    void focusMyNotes();
    void showRecordingError();
    void appear();
    void disappear();
    // The editors report their typing at once, not a moment later, before the edits are read.
    void takeTypedNotes();
    // Saves what is unsaved, as when the screen goes away.
    void leave();
    void installKeyboardMonitor();
    void removeKeyboardMonitor();
    void applyDebounceSetting();
    QList<TranscriptionResult> storedResults(const Note& note) const;

    MeetingScreenServices m_services;
    MeetingsViewModel& m_viewModel;
    NavigationState& m_navigationState;
    MeetingNoteModel* m_model;
    EditorThemeController* m_theme;

    NotesTab m_selectedNotesTab = NotesTab::aiSummary;
    QUuid m_notesEditorFocusRequest = QUuid::createUuid();
    bool m_appeared = false;
    bool m_refreshScheduled = false;
    bool m_wasActive;
    bool m_wasRecording;
    bool m_wasGenerating;
    QDateTime m_lastUpdatedAt;
    std::unique_ptr<KeyboardMonitor> m_keyboardMonitor;
    QPointer<QWidget> m_watchedWindow;
    // The stored results last decoded, by the text they came from.
    mutable QString m_decodedSource;
    mutable QList<TranscriptionResult> m_decodedResults;
    std::vector<Subscription> m_subscriptions;

    QVBoxLayout* m_padded = nullptr;
    QLabel* m_date = nullptr;
    MeetingTitleField* m_titleField = nullptr;
    NotesTabSwitch* m_tabSwitch = nullptr;
    ExternalAIPromptButton* m_askAI = nullptr;
    QAbstractButton* m_resume = nullptr;
    AIGenerationStatusView* m_status = nullptr;
    QStackedWidget* m_content = nullptr;
    TranscriptBox* m_transcript = nullptr;
    NotesEditor* m_myNotes = nullptr;
    NotesEditor* m_aiSummary = nullptr;
    QHBoxLayout* m_barRow = nullptr;
    QWidget* m_floatingBar = nullptr;
};
