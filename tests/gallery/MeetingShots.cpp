/*
 * Supplies the pictures of the meeting screen: its tabs, font sizes, long titles, session states
 * and the Ask AI popover. Each maker from `screen` writes the font size, saves a new note, brings
 * the shared session into line with that note and then builds a MeetingShot from it. That order
 * matters, since the screen is constructed from the note, settings and session as they stand at
 * that moment. The session and the settings outlive a shot, so each maker sets them again instead
 * of relying on what the previous shot left.
 */
#include "Gallery.h"

#include "app/CompositionRoot.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseNotifier.h"
#include "store/MeetingsViewModel.h"
#include "store/Note.h"
#include "transcription/TranscriptionResult.h"
#include "ui/meeting/ExternalAIPromptButton.h"
#include "ui/meeting/ExternalAIPromptPopover.h"
#include "ui/meeting/MeetingView.h"
#include "ui/navigation/NavigationState.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace {

// The text begins right after the opening parenthesis, so the heading is the first line and no
// blank line comes before it.
const QString summary = QStringLiteral(R"(# Quarterly planning sync

## Decisions
- Ship the **offline mode** in the *May* release
- Move the design review to `Thursday`
- Keep the "beta" label -- for now

## Action items
1. Priya drafts the migration plan
2. Tom checks the [vendor contract](https://example.com/contract)
3. Dana books the ***customer interviews***

> We should not promise dates we cannot keep.

---

### Open questions
- Do we need a second on-call rotation?
)");

// Covers Markdown that the summary lacks: fenced code, an underlined heading, indented code and
// non-ASCII letters. The four leading spaces of the indented lines are part of the sample, as
// Markdown reads them as code.
const QString myNotes = QStringLiteral(R"(# My notes

Budget is *tight*, but the **offline mode** matters more than the dashboard.

## Questions for Priya
- How long does the `sync_state` migration take on big accounts?
- Can we run it in the background?

```sql
SELECT count(*) FROM notes WHERE updated_at > '2024-05-01';
```

> Dana: "Interviews first, features later."

Setext heading for follow-ups
-----------------------------

    indented code stays as typed
    second line

1. Call Tom about the contract
2. Read the [design doc](https://example.com/design) before Thursday
3. Grüße an das Team in München — *danke*
)");

// Encodes twelve finished entries and a trailing one as the JSON a note stores for its transcript.
QString transcriptJson() {
    const QStringList lines{
        "Okay, let's get started. Thanks everyone for joining on short notice.",
        "Sure. Before we dive in, can I get a quick update on the offline mode?",
        "Yes. The sync engine is done, and we are testing conflict handling this week.",
        "Great. What about the migration for large accounts?",
        "That is the open risk. On the biggest accounts it takes about forty minutes.",
        "Can we run it in the background while people keep working?",
        "We think so. Priya is drafting a plan.",
        "Then let's ship it with the May release and keep the beta label for now.",
        "Agreed. I'll move the design review to Thursday.",
        "And I will check the vendor contract before then.",
        "One more thing: the customer interviews.",
        "Let's book them for the week after the release."};
    QList<TranscriptionResult> results;
    const QDateTime start = QDateTime(QDate(2024, 5, 14), QTime(14, 0), Qt::UTC);
    // Matched to `lines` by index, so a line added above needs a source added here; otherwise
    // sources[i] runs past the end.
    const QStringList sources{"mic", "system", "system", "mic", "system", "mic", "system", "mic", "mic", "system",
                              "system", "mic"};
    // Entries are 37 seconds apart: the last one, i = 11, falls 407 seconds after the start, at
    // 14:06:47.
    for (int i = 0; i < lines.size(); ++i)
        results.append(TranscriptionResult{lines[i], start.addSecs(i * 37), false, i, sources[i], false});
    // Carries on the sequence with number 12 at 14:07:24, but with both flags true where the
    // entries above have false.
    results.append(TranscriptionResult{"and maybe a follow-up survey", start.addSecs(lines.size() * 37), true,
                                       qint64(lines.size()), "system", true});
    return QString::fromUtf8(TranscriptionResult::encodeArray(results));
}

// Puts twelve generated sections after myNotes to get a note much taller than the screen. One arg
// call fills each %1 in the pattern, so section 3 reads "Topic 3", "item 3" and "ticket-3" and
// links to its own number.
QString longNote() {
    QString text;
    for (int i = 1; i <= 12; ++i)
        text += QStringLiteral("## Topic %1\n\nDiscussed *item %1* with the **team**; see `ticket-%1`.\n\n"
                               "- first point\n- second point with a [link](https://example.com/%1)\n\n"
                               "> quoted remark %1\n\n")
                    .arg(i);
    return myNotes + QLatin1Char('\n') + text;
}

// finalizingHeld: a stop of a meeting whose words wait for its model, which
// fails to load (the gallery's recording manager may restate why, for its own model).
enum class SessionState { none, recording, finalizing, finalizingHeld, thinking };

// One meeting screen with the models the application would give it; the
// screen goes first when the shot is taken down.
class MeetingShot : public QWidget {
public:
    MeetingShot(const Note& note, NotesTab tab) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The view is a child of this widget and is also held by a unique_ptr. The members are
        // destroyed before the QWidget base deletes its children, and a deleted child leaves its
        // parent's list, so the view is deleted once.
        view = std::make_unique<MeetingView>(note, viewModel, navigation, this,
                                             CompositionRoot::shared().meetingScreenServices());
        layout->addWidget(view.get());
        view->setSelectedNotesTab(tab);
    }

    // The declaration order matters: members are destroyed in reverse, so `view`, declared last,
    // goes while the model and navigation it refers to still exist.
    MeetingsViewModel viewModel{CompositionRoot::shared().notifier()};
    NavigationState navigation;
    std::unique_ptr<MeetingView> view;
};

// Saves a new note with a fixed date and returns it with the id that the session and the screen
// use. Without a transcript, both transcript fields keep their defaults.
Note storedNote(const QString& title, const QString& notes, const QString& aiNotes, bool withTranscript) {
    Note note;
    note.title = title;
    note.userNotes = notes;
    note.formattedNotes = aiNotes;
    if (withTranscript) {
        note.structuredTranscript = transcriptJson();
        note.rawTranscript = QStringLiteral("Okay, let's get started.");
    }
    note.createdAt = note.updatedAt = QDateTime(QDate(2024, 5, 14), QTime(14, 0), Qt::UTC);
    DatabaseNotifier::shared().saveNote(note, true);
    // The save has to be finished before the caller opens a screen on this note.
    DatabaseNotifier::shared().waitForPendingWrites();
    return note;
}

// Clears the shared session and then, unless the state is none, fills it as though this note's
// meeting were under way. Waiting covers each state past recording, so thinking sets both
// isWaitingForTranscription and isGeneratingAISummary, while finalizing sets just the first.
void setSession(SessionState state, const Note& note) {
    auto& session = RecordingViewModel::shared();
    session.resetSession();
    session.isRecording = false;
    session.isWaitingForTranscription = false;
    session.isGeneratingAISummary = false;
    // A hold set for finalizingHeld would otherwise show up in later shots.
    session.transcriptionHold = std::nullopt;
    // Leaves the session without a meeting, so the screen shows the note as a stored one.
    if (state == SessionState::none)
        return;
    // Ties the session to the note by id; the hold below carries the same id.
    session.activeMeetingNoteId = note.id;
    session.meetingTitle = note.title;
    session.userNotes = note.userNotes;
    session.aiSummary = note.formattedNotes;
    session.finalTranscript = QStringLiteral("Okay, let's get started.");
    session.isRecording = state == SessionState::recording;
    session.isWaitingForTranscription = state != SessionState::recording;
    session.isGeneratingAISummary = state == SessionState::thinking;
    session.generationProgress = QStringLiteral("Generating summary with Ollama...");
    if (state == SessionState::finalizingHeld)
        session.transcriptionHold =
            TranscriptionHold::of(note.id, {TranscriptionMethod::whisperKit, QStringLiteral("whisper-tiny"),
                                            {QStringLiteral("whisper-tiny")}, {}, false,
                                            QStringLiteral("Protobuf parsing failed"), false});
}

// Returns a maker and does no work itself. The arguments are captured by value because the maker
// runs after shots() has returned, once in light and once in dark, and each run saves another
// note.
std::function<std::unique_ptr<QWidget>()> screen(NotesTab tab, SessionState state = SessionState::none,
                                                 double fontSize = 14, bool withTranscript = true,
                                                 QString notes = myNotes,
                                                 QString title = QStringLiteral("Quarterly planning sync")) {
    return [=] {
        // Written for each shot, including those with the default 14, so that size 20 from one
        // shot does not carry over to the next.
        UserDefaults::standard().set(QStringLiteral("editor.fontSize"), fontSize);
        // A meeting in progress has no summary yet, so the stored AI notes are empty in each state
        // but none; setSession copies that empty text into the session.
        const Note note = storedNote(title, notes, state == SessionState::none ? summary : QString(), withTranscript);
        setSession(state, note);
        return std::unique_ptr<QWidget>(new MeetingShot(note, tab));
    };
}

// Works only on a shot made by `screen`, since it casts to MeetingShot.
void openAskAI(QWidget& shot) {
    auto& view = *static_cast<MeetingShot&>(shot).view;
    // Shown inside the screen, so the picture holds both.
    auto* popover = new ExternalAIPromptPopover(&view);
    popover->setParent(&view, Qt::Widget);
    // Gives the popover its final width, which the position below depends on.
    popover->adjustSize();
    const QWidget& button = view.askAIButton();
    // Lines up the right edges and leaves 6 pixels under the button. For a button 120 wide and 28
    // high and a popover 320 wide, the offset from the button's corner is (-200, 34).
    const QPoint below = button.mapTo(&view, QPoint(button.width() - popover->width(), button.height() + 6));
    popover->move(below);
    popover->show();
    popover->raise();
}

// Titles as an AI writes them, or as pasted: far longer than the header.
const QString longTitle =
    QStringLiteral("Quarterly planning with the platform and design teams about ").repeated(17).left(1000);
// 300 characters without a space, so there is no gap between words at which to wrap.
const QString oneWordTitle = QStringLiteral("Onboarding").repeated(30);

// The detail column beside the sidebar in a window on a 1366 x 768 screen.
constexpr QSize besideSidebarOnLaptop{1136, 700};

// Rows that name no size take GalleryShot's default of 1320 x 860. The last row spells it out
// because the fields are filled in order and prepare comes after size.
std::vector<GalleryShot> shots() {
    return {
        {QStringLiteral("meeting-long-title-1000-characters"),
         screen(NotesTab::aiSummary, SessionState::none, 14, true, myNotes, longTitle), besideSidebarOnLaptop},
        {QStringLiteral("meeting-long-title-one-word"),
         screen(NotesTab::aiSummary, SessionState::none, 14, true, myNotes, oneWordTitle), besideSidebarOnLaptop},
        {QStringLiteral("meeting-long-title-recording"),
         screen(NotesTab::myNotes, SessionState::recording, 14, true, myNotes, longTitle), besideSidebarOnLaptop},
        {QStringLiteral("meeting-ai-summary"), screen(NotesTab::aiSummary)},
        {QStringLiteral("meeting-transcript"), screen(NotesTab::transcript)},
        {QStringLiteral("meeting-transcript-empty"), screen(NotesTab::transcript, SessionState::none, 14, false)},
        {QStringLiteral("meeting-my-notes"), screen(NotesTab::myNotes)},
        {QStringLiteral("meeting-my-notes-font-20"), screen(NotesTab::myNotes, SessionState::none, 20)},
        {QStringLiteral("meeting-long-note"), screen(NotesTab::myNotes, SessionState::none, 14, true, longNote())},
        {QStringLiteral("meeting-long-note-font-12"),
         screen(NotesTab::myNotes, SessionState::none, 12, true, longNote())},
        {QStringLiteral("meeting-active-recording"), screen(NotesTab::myNotes, SessionState::recording)},
        {QStringLiteral("meeting-status-finalizing"), screen(NotesTab::myNotes, SessionState::finalizing)},
        {QStringLiteral("meeting-status-finalizing-words-held"),
         screen(NotesTab::myNotes, SessionState::finalizingHeld), besideSidebarOnLaptop},
        {QStringLiteral("meeting-status-thinking"), screen(NotesTab::aiSummary, SessionState::thinking)},
        {QStringLiteral("meeting-status-thinking-beside-sidebar-on-1366x768"),
         screen(NotesTab::aiSummary, SessionState::thinking), besideSidebarOnLaptop},
        {QStringLiteral("meeting-ask-ai"), screen(NotesTab::aiSummary), QSize(1320, 860), openAskAI},
    };
}

} // namespace

// `shots` is local to this file, so other areas can use the same name. It is called from main,
// when the text constants above have been initialised.
BQ_GALLERY_SHOTS(shots);
