#pragma once

#include "MeetingPhase.h"
#include "MeetingScreenServices.h"
#include "MeetingTranscript.h"
#include "NotesTab.h"
#include "TranscriptEntries.h"

#include "platform/Subscription.h"

#include <QUuid>
#include <QWidget>

#include <memory>
#include <vector>

class AIGenerationStatusView;
class EditorThemeController;
class ExternalAIPromptButton;
class KeyboardMonitor;
class MeetingFollower;
class MeetingHeader;
class MeetingNoteModel;
class MeetingTabPages;
class MeetingTitleField;
class MeetingsViewModel;
class NavigationState;
class NotesEditor;
class NotesTabSwitch;
class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;
class ScreenPresence;
class TranscriptBox;
class TranscriptionHoldBanner;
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
// Main thread only. It composes the screen from MeetingHeader, MeetingTabPages,
// MeetingNoteModel, MeetingFollower (the session's and the list's changes),
// MeetingTranscript and ScreenPresence.
class MeetingView : public QWidget {
    Q_OBJECT
public:
    using TranscriptEntry = ::TranscriptEntry;

    MeetingView(const Note& note, MeetingsViewModel& viewModel, NavigationState& navigationState,
                QWidget* parent, MeetingScreenServices services);
    ~MeetingView() override;

    NotesTab selectedNotesTab() const;
    void setSelectedNotesTab(NotesTab tab);
    QList<NotesTab> availableTabs() const;
    // Ascending by time: the session's live results for the running meeting,
    // the note's stored ones otherwise (none when they cannot be read).
    QList<TranscriptionResult> transcriptResults() const;
    bool hasTranscript() const;
    QUuid notesEditorFocusRequest() const { return m_notesEditorFocusRequest; }

    void resumeShownMeeting();

    // Saving the notes and the title, as the screen's note model does it.
    // Saves one second after the last call; nothing while the active meeting is busy.
    void scheduleSave();
    void cancelPendingSave();
    void saveChanges();
    // The title becomes a field with the keyboard focus.
    void startTitleEdit();
    // The title is shown as text again and saved.
    void commitTitleEdit();
    // Takes the stored title and notes where the screen holds no unsaved edit of them.
    void syncFromStoredNote();
    bool isActiveMeetingIdle() const;

    // The screen's state, to read: what changes it goes through the operations above.
    const MeetingNoteModel& noteModel() const { return *m_model; }
    const EditorThemeController& editorTheme() const { return *m_theme; }
    MeetingTitleField& titleField() const;
    NotesTabSwitch& tabSwitch() const;
    NotesEditor& myNotesEditor() const;
    NotesEditor& aiSummaryEditor() const;
    TranscriptBox& transcriptBox() const;
    ExternalAIPromptButton& askAIButton() const;
    QAbstractButton& resumeButton() const;
    // Back to the meetings list, for the mouse.
    QAbstractButton& backButton() const;
    // The status card while one is shown.
    AIGenerationStatusView* generationStatus() const { return m_status; }
    // The running meeting's control bar while one is shown.
    QWidget* floatingBar() const { return m_floatingBar; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildLayout();
    MeetingPhase phase() const;
    bool showsFloatingBar() const;
    QString plainTranscript() const;
    // While the session records this meeting only My Notes is offered.
    void ensureValidTab();
    void copyTranscript();
    void render();
    void renderTranscript();
    void renderStatusLine();
    void renderFloatingBar();
    void restyle();
    void focusMyNotes();
    void showRecordingError();
    void appear();
    void disappear();
    // The editors report their typing at once, not a moment later, before the edits are read.
    void takeTypedNotes();
    // Saves what is unsaved, as when the screen goes away.
    void leave();
    void applyDebounceSetting();

    MeetingScreenServices m_services;
    NavigationState& m_navigationState;
    MeetingNoteModel* m_model;
    EditorThemeController* m_theme;

    QUuid m_notesEditorFocusRequest = QUuid::createUuid();
    bool m_appeared = false;
    std::unique_ptr<MeetingFollower> m_follower;
    std::unique_ptr<KeyboardMonitor> m_keyboardMonitor;
    // Goes before the screen's own teardown, which may hide it.
    std::unique_ptr<ScreenPresence> m_presence;
    MeetingTranscript m_transcript;
    std::vector<Subscription> m_subscriptions;

    QVBoxLayout* m_padded = nullptr;
    MeetingHeader* m_header = nullptr;
    AIGenerationStatusView* m_status = nullptr;
    TranscriptionHoldBanner* m_holdBanner = nullptr;
    MeetingTabPages* m_pages = nullptr;
    QHBoxLayout* m_barRow = nullptr;
    QWidget* m_floatingBar = nullptr;
};
