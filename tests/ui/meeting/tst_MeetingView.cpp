/*
 * Opens the meeting screen on a stored note, changes the session, the notes file or the command
 * center beneath it, and checks what the widgets then show. Most session changes reach the screen
 * on a later turn of the event loop, so those checks poll, while title commits and posted commands
 * are compared at once. The session's activeMeetingNoteId decides most outcomes: it tells whether
 * the session's recording, generation and texts belong to the note on screen or to some other
 * meeting.
 */
#include "MeetingScreenFixture.h"

#include "platform/CommandNames.h"
#include "support/PostedWork.h"
#include "transcription/TranscriptionResult.h"
#include "ui/meeting/AIGenerationStatusView.h"
#include "ui/meeting/EditorThemeController.h"
#include "ui/meeting/ExternalAIPromptButton.h"
#include "ui/meeting/MarkdownEditorView.h"
#include "ui/meeting/MarkdownHighlighter.h"
#include "ui/meeting/MeetingNoteModel.h"
#include "ui/meeting/MeetingTitleField.h"
#include "ui/meeting/TitleText.h"
#include "ui/meeting/NotesEditor.h"
#include "ui/meeting/NotesTabSwitch.h"
#include "ui/meeting/TranscriptBox.h"
#include "ui/meeting/TranscriptTextView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolButton>

// A test data column needs a type known to Qt's meta-type system, and the tables below have
// NotesTab columns.
Q_DECLARE_METATYPE(NotesTab)

namespace {
// Encodes the texts as results 10 s apart that alternate between microphone and system audio,
// microphone first. Three texts give mic at 0 s, system at 10 s and mic at 20 s.
QString structured(const QStringList& texts) {
    QList<TranscriptionResult> results;
    const QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < texts.size(); ++i)
        results.append(TranscriptionResult{texts[i], start.addSecs(i * 10), false, i, i % 2 ? "system" : "mic", false});
    return QString::fromUtf8(TranscriptionResult::encodeArray(results));
}
} // namespace

// The meeting screen's states, tabs, header, transcript and commands, on the
// real session and notes file.
class tst_MeetingView : public MeetingScreenTestCase {
    Q_OBJECT
private slots:
    // Transcript is offered unless the note is the active meeting, and AI Summary unless that
    // active meeting is recording. The switch is 340 wide for three tabs and 260 for two, and is
    // hidden when one tab is left.
    void tabsFollowTheMeetingsState_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("switchShown");
        QTest::addColumn<NotesTab>("selected");
        QTest::newRow("stored meeting") << false << false << QStringList{"Transcript", "My Notes", "AI Summary"} << 340
                                        << true << NotesTab::aiSummary;
        // The width in this row is not compared, because the switch is hidden.
        QTest::newRow("recording for this note") << true << true << QStringList{"My Notes"} << 340 << false
                                                 << NotesTab::myNotes;
        QTest::newRow("active, not recording") << true << false << QStringList{"My Notes", "AI Summary"} << 260 << true
                                               << NotesTab::aiSummary;
        // The recording flag alone changes nothing here: it belongs to another meeting, so this
        // row expects the same as the stored one.
        QTest::newRow("another meeting records") << false << true << QStringList{"Transcript", "My Notes", "AI Summary"}
                                                 << 340 << true << NotesTab::aiSummary;
    }
    void tabsFollowTheMeetingsState() {
        QFETCH(bool, active);
        QFETCH(bool, recording);
        QFETCH(QStringList, tabs);
        QFETCH(int, width);
        QFETCH(bool, switchShown);
        QFETCH(NotesTab, selected);
        const Note note = fixture->storeNote("Tabs");
        auto view = fixture->open(note);
        show(*view);
        // The inactive rows name a foreign meeting instead of none, so the screen has to compare
        // ids and cannot rely on whether one is set.
        session().activeMeetingNoteId = active ? std::optional(note.id) : std::optional(QUuid::createUuid());
        session().isRecording = recording;
        QTRY_COMPARE(view->selectedNotesTab(), selected);
        QStringList shown;
        for (const auto tab : view->availableTabs())
            shown.append(NotesTabs::rawValue(tab));
        QCOMPARE(shown, tabs);
        QCOMPARE(view->tabSwitch().isVisible(), switchShown);
        if (switchShown)
            QTRY_COMPARE(view->tabSwitch().width(), width);
        // Resume depends on this note alone: it stays on offer while another meeting records.
        QCOMPARE(view->resumeButton().isVisible(), !active);
    }

    void transcriptTabLeavesWhenTheMeetingBecomesActive() {
        const Note note = fixture->storeNote("Resumed");
        auto view = fixture->open(note);
        show(*view);
        view->setSelectedNotesTab(NotesTab::transcript);
        // Being active is enough to remove the Transcript tab, without any recording. The
        // selection then falls to My Notes, although AI Summary is still offered.
        session().activeMeetingNoteId = note.id;
        QTRY_COMPARE(view->selectedNotesTab(), NotesTab::myNotes);
        // Finished again: all three tabs, the selection kept.
        session().activeMeetingNoteId = std::nullopt;
        QTRY_COMPARE(view->availableTabs().size(), 3);
        QCOMPARE(view->selectedNotesTab(), NotesTab::myNotes);
    }

    void emptyTitleReadsUntitledAndIsSavedEmpty() {
        const Note note = fixture->storeNote("");
        auto view = fixture->open(note);
        show(*view);
        // The replacement words exist only in the label. The field opens empty with its own
        // placeholder, so committing cannot store "Untitled Meeting" as a title.
        QCOMPARE(view->titleField().label().text(), QStringLiteral("Untitled Meeting"));
        QTest::mouseClick(&view->titleField().label(), Qt::LeftButton);
        QVERIFY(view->titleField().isEditing());
        QCOMPARE(view->titleField().field().text(), QString());
        QCOMPARE(view->titleField().field().placeholderText(), QStringLiteral("Meeting Title"));
        QTest::keyClick(&view->titleField().field(), Qt::Key_Return);
        QVERIFY(!view->titleField().isEditing());
        QCOMPARE(fixture->stored(note.id)->title, QString());
        // The title is the same before and after, so the newer time is what shows that Return
        // wrote the note.
        QVERIFY(fixture->stored(note.id)->updatedAt > note.updatedAt);
    }

    void titleCommitWritesTheTitleAlone() {
        const Note note = fixture->storeNote("Old title", "stored notes");
        auto view = fixture->open(note);
        show(*view);
        view->setSelectedNotesTab(NotesTab::myNotes);
        // Typed before the title is edited, so that an unsaved change to the notes is waiting when
        // the title is committed.
        QTest::keyClicks(&view->myNotesEditor().view(), "typed ");
        QTest::mouseClick(&view->titleField().label(), Qt::LeftButton);
        view->titleField().field().selectAll();
        QTest::keyClicks(&view->titleField().field(), "  New title ");
        // Typing alone saves nothing.
        QCOMPARE(fixture->stored(note.id)->title, QStringLiteral("Old title"));
        // The label follows the field during the edit, ahead of the commit, and keeps the outer
        // spaces.
        QCOMPARE(view->titleField().label().text(), QStringLiteral("  New title "));
        QTest::keyClick(&view->titleField().field(), Qt::Key_Return);
        const Note saved = *fixture->stored(note.id);
        QCOMPARE(saved.title, QStringLiteral("  New title "));
        // Read right after Return: the commit has written the title, while "typed " still waits
        // for the notes' own delayed save.
        QCOMPARE(saved.userNotes, QStringLiteral("stored notes"));
    }

    void clickBesideTheTitleCommitsIt() {
        const Note note = fixture->storeNote("Before");
        auto view = fixture->open(note);
        show(*view);
        QTest::mouseClick(&view->titleField().label(), Qt::LeftButton);
        view->titleField().field().selectAll();
        QTest::keyClicks(&view->titleField().field(), "After");
        // The click is sent to the screen itself, not to the title field, and must end the edit
        // with a save just as Return does.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(500, 8));
        QVERIFY(!view->titleField().isEditing());
        QCOMPARE(fixture->stored(note.id)->title, QStringLiteral("After"));
    }

    void transcriptBox_data() {
        QTest::addColumn<QString>("structuredTranscript");
        QTest::addColumn<QString>("rawTranscript");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<QString>("copied");
        // An empty object is not an array of results, so these rows rest on the raw text alone,
        // and white space in it counts as no transcript.
        QTest::newRow("migrated row, blank text") << "{}" << "  \n" << true << "";
        QTest::newRow("migrated row with text") << "{}" << " raw words " << false << " raw words ";
        // An array whose text is a number yields no results, and the screen falls back to the raw
        // text instead of showing an empty box.
        QTest::newRow("malformed results") << "[{\"text\": 1}]" << "raw" << false << "raw";
        // Both forms are present here, and the results win over the raw text when copying.
        QTest::newRow("results") << structured({"Hello", "Hi there"}) << "Hello\n\nHi there" << false
                                 << "SESSION TRANSCRIPT\n====================\n\n\nMIC AUDIO [00:00]:\n    Hello\n\n"
                                    "SYSTEM AUDIO [00:10]:\n    Hi there";
        // Results are enough for a transcript even when the raw text is empty.
        QTest::newRow("results without text") << structured({"Only rows"}) << "" << false
                                              << "SESSION TRANSCRIPT\n====================\n\n\nMIC AUDIO [00:00]:\n"
                                                 "    Only rows";
    }
    void transcriptBox() {
        QFETCH(QString, structuredTranscript);
        QFETCH(QString, rawTranscript);
        QFETCH(bool, placeholder);
        QFETCH(QString, copied);
        Note note = fixture->storeNote("Transcript");
        note.structuredTranscript = structuredTranscript;
        note.rawTranscript = rawTranscript;
        fixture->bed.store.notifier().updateNote(note);
        fixture->bed.store.notifier().waitForPendingWrites();
        auto view = fixture->open(note);
        show(*view);
        view->setSelectedNotesTab(NotesTab::transcript);
        QCOMPARE(view->hasTranscript(), !placeholder);
        QCOMPARE(view->transcriptBox().copyButton().isVisible(), !placeholder);
        QCOMPARE(view->transcriptBox().textView().isVisible(), !placeholder);
        // Without a transcript the copy button is hidden, so there is nothing to click and the
        // copied column goes unused.
        if (placeholder)
            return;
        // Applies to the rows that hold an array. If nothing could be decoded the box starts with
        // the raw text; otherwise it starts with "You", the heading of the first microphone
        // result.
        if (structuredTranscript.startsWith('['))
            QVERIFY(view->transcriptBox().textView().toPlainText().startsWith(
                view->transcriptResults().isEmpty() ? rawTranscript : QStringLiteral("You\n")));
        // The pasteboard is shared between rows, so a known text goes in first. A click that
        // copied nothing would leave "before" and fail the comparison.
        Pasteboard::general().setString(QStringLiteral("before"));
        QTest::mouseClick(&view->transcriptBox().copyButton(), Qt::LeftButton);
        QCOMPARE(Pasteboard::general().string(), copied);
    }

    void transcriptRowsReadAsEntries() {
        Note note = fixture->storeNote("Rows");
        note.structuredTranscript = structured({"one", "two", "three"});
        fixture->bed.store.notifier().updateNote(note);
        fixture->bed.store.notifier().waitForPendingWrites();
        auto view = fixture->open(note);
        show(*view);
        view->setSelectedNotesTab(NotesTab::transcript);
        // On screen, microphone results read as "You" and system audio as "Speaker", with a blank
        // line between entries and no times, unlike the copied form with its heading and time
        // marks.
        QCOMPARE(view->transcriptBox().textView().toPlainText(),
                 QStringLiteral("You\none\n\nSpeaker\ntwo\n\nYou\nthree"));
    }

    void toggleTranscriptCommand() {
        const Note note = fixture->storeNote("Toggle");
        auto view = fixture->open(note);
        show(*view);
        fixture->bed.center.post(CommandNames::ToggleTranscriptCommand);
        QCOMPARE(view->selectedNotesTab(), NotesTab::transcript);

        session().activeMeetingNoteId = note.id;
        QTRY_COMPARE(view->selectedNotesTab(), NotesTab::myNotes);
        // AI Summary is chosen on purpose: the active meeting has no Transcript tab, and a command
        // that wrongly fell back to My Notes would show up as a changed selection.
        view->setSelectedNotesTab(NotesTab::aiSummary);
        fixture->bed.center.post(CommandNames::ToggleTranscriptCommand);
        QCOMPARE(view->selectedNotesTab(), NotesTab::aiSummary);
    }

    void focusActiveMeetingNotes() {
        const Note note = fixture->storeNote("Focus");
        auto view = fixture->open(note);
        show(*view);
        // A widget reports focus only while its window is active, and the focus checks below
        // depend on that.
        view->activateWindow();
        const QUuid request = view->notesEditorFocusRequest();
        // Three commands the screen must ignore: one for another note, one with the right id
        // passed as a string instead of a QUuid, and one that names no note. Neither the tab nor
        // the focus request may change.
        fixture->bed.center.post(CommandNames::FocusActiveMeetingNotes,
                                 {{CommandNames::objectKey, QVariant::fromValue(QUuid::createUuid())}});
        fixture->bed.center.post(CommandNames::FocusActiveMeetingNotes,
                                 {{CommandNames::objectKey, QVariant(note.id.toString())}});
        fixture->bed.center.post(CommandNames::FocusActiveMeetingNotes);
        QCOMPARE(view->selectedNotesTab(), NotesTab::aiSummary);
        QCOMPARE(view->notesEditorFocusRequest(), request);

        fixture->bed.center.post(CommandNames::FocusActiveMeetingNotes,
                                 {{CommandNames::objectKey, QVariant::fromValue(note.id)}});
        QCOMPARE(view->selectedNotesTab(), NotesTab::myNotes);
        QTRY_VERIFY(view->myNotesEditor().view().hasFocus());
        // Again while My Notes is on: a fresh request, the focus comes back.
        view->resumeButton().setFocus();
        // The focus must be seen to leave first, or the last check could pass on the focus left
        // over from the earlier command.
        QTRY_VERIFY(!view->myNotesEditor().view().hasFocus());
        fixture->bed.center.post(CommandNames::FocusActiveMeetingNotes,
                                 {{CommandNames::objectKey, QVariant::fromValue(note.id)}});
        QVERIFY(view->notesEditorFocusRequest() != request);
        QTRY_VERIFY(view->myNotesEditor().view().hasFocus());
    }

    void presentedMeetingFollowsTheScreen() {
        const Note note = fixture->storeNote("Presented");
        auto view = fixture->open(note);
        // Building the screen claims nothing. The claim comes with showing it and goes with hiding
        // it, both without waiting for the event loop.
        QCOMPARE(fixture->navigation.presentedMeetingID(), std::nullopt);
        show(*view);
        QCOMPARE(fixture->navigation.presentedMeetingID(), note.id);
        view->hide();
        QCOMPARE(fixture->navigation.presentedMeetingID(), std::nullopt);
        view->show();
        // Another screen claimed it meanwhile: leaving does not clear it.
        const QUuid other = QUuid::createUuid();
        // Set after the screen has claimed the meeting again, so its destructor finds a foreign id
        // and has to leave it alone.
        fixture->navigation.presentedMeetingID = other;
        view.reset();
        QCOMPARE(fixture->navigation.presentedMeetingID(), other);
    }

    void statusCard_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("generating");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("progress");
        // Generation takes precedence over waiting: both flags are set, and the card shows the
        // generation title with the session's own progress text.
        QTest::newRow("generating") << true << true << true << false << "AI is thinking" << "Generating title...";
        // No finish asked for notes: none are promised.
        QTest::newRow("waiting for the transcript") << true << true << false << false << "Finalizing transcript"
                                                    << "Transcribing the last words...";
        // Its words wait for the model: none are being transcribed.
        QTest::newRow("waiting, words held") << true << true << false << true << "Saving meeting"
                                             << "Its words are added once the transcription model is ready...";
        QTest::newRow("active and idle") << true << false << false << false << "" << "";
        // The generation flag is set, but the active id is not this note's, so no card appears.
        QTest::newRow("another meeting generating") << false << false << true << false << "" << "";
    }
    void statusCard() {
        QFETCH(bool, active);
        QFETCH(bool, waiting);
        QFETCH(bool, generating);
        QFETCH(bool, held);
        QFETCH(QString, title);
        QFETCH(QString, progress);
        const Note note = fixture->storeNote("Status");
        auto view = fixture->open(note);
        show(*view);
        // Set in every row. The waiting rows expect other words, which shows that this text is
        // used only while generating.
        session().generationProgress = QStringLiteral("Generating title...");
        // The hold names the note whose words are kept back, and it changes both lines of the
        // card.
        session().transcriptionHold =
            held ? std::optional(TranscriptionHold{note.id, QStringLiteral("Held."), TranscriptionHold::Remedy::download})
                 : std::nullopt;
        session().activeMeetingNoteId = active ? std::optional(note.id) : std::optional(QUuid::createUuid());
        session().isWaitingForTranscription = waiting;
        session().isGeneratingAISummary = generating;
        // Lets the screen react before the check for no card, which would otherwise pass simply
        // because nothing had been updated yet.
        runPostedWork();
        if (title.isEmpty()) {
            QVERIFY(!view->generationStatus());
            return;
        }
        QTRY_VERIFY(view->generationStatus());
        QCOMPARE(view->generationStatus()->title(), title);
        QCOMPARE(view->generationStatus()->progress(), progress);
        session().isGeneratingAISummary = false;
        session().isWaitingForTranscription = false;
        session().transcriptionHold = std::nullopt;
        QTRY_VERIFY(!view->generationStatus());
    }

    // A real stop of the meeting on screen, its last chunk still with the
    // recognizer: the card promises notes only when the stop writes them.
    void aStopPromisesNotesOnlyWhenItWritesThem_data() {
        QTest::addColumn<bool>("writesNotes");
        QTest::addColumn<QString>("progress");
        QTest::newRow("Generate Notes") << true << "Preparing notes...";
        QTest::newRow("Stop") << false << "Transcribing the last words...";
    }
    void aStopPromisesNotesOnlyWhenItWritesThem() {
        QFETCH(bool, writesNotes);
        QFETCH(QString, progress);
        auto& bed = fixture->bed;
        // With chunks of 60 s, a stop after a second or so finds no finished chunk, so everything
        // recorded is in the last one.
        bed.defaults.set(RecordingManager::chunkDurationSecondsKey, 60);
        // The slow answer keeps the finish waiting for the transcript long enough for the card to
        // be read.
        bed.setAnswerDelay(std::chrono::seconds(2));
        const auto id = bed.start();
        QVERIFY(id);
        QVERIFY(bed.begin());
        // Recording has to run until the clock leaves 00:00, so that there is audio to transcribe
        // when the meeting stops.
        QTRY_VERIFY_WITH_TIMEOUT(session().recordingTimeString() != QStringLiteral("00:00"), 20000);
        const auto note = fixture->stored(*id);
        QVERIFY(note);
        auto view = fixture->open(*note);
        show(*view);
        session().finishMeeting(writesNotes);
        QTRY_VERIFY(view->generationStatus());
        QCOMPARE(view->generationStatus()->title(), QStringLiteral("Finalizing transcript"));
        QCOMPARE(view->generationStatus()->progress(), progress);
        // The finish goes on after the card is checked. Waiting for it keeps the fixture from
        // being torn down with the answer still due.
        QTRY_VERIFY_WITH_TIMEOUT(!session().isFinishing(), 30000);
    }

    void finishedGenerationSelectsTheSummary_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<NotesTab>("selected");
        QTest::newRow("summary written") << "# Notes\n\n- point" << NotesTab::aiSummary;
        QTest::newRow("blank summary") << " \n " << NotesTab::myNotes;
    }
    void finishedGenerationSelectsTheSummary() {
        QFETCH(QString, summary);
        QFETCH(NotesTab, selected);
        const Note note = fixture->storeNote("Generated");
        auto view = fixture->open(note);
        show(*view);
        session().activeMeetingNoteId = note.id;
        // Starts away from the summary, so that the jump to it, or its absence for a blank
        // summary, can be seen.
        view->setSelectedNotesTab(NotesTab::myNotes);
        session().isGeneratingAISummary = true;
        // The screen must have seen generation begin. If the flag rose and fell within one turn of
        // the event loop, there might be no end for it to notice.
        QTRY_VERIFY(view->generationStatus());
        // The summary is in place before the flag drops, because the end of generation is when the
        // screen decides whether there is a summary worth selecting.
        session().aiSummary = summary;
        session().isGeneratingAISummary = false;
        QTRY_VERIFY(!view->generationStatus());
        QCOMPARE(view->selectedNotesTab(), selected);
        // An editor on screen takes a text from outside on a later turn of the event loop.
        QTRY_COMPARE(view->aiSummaryEditor().view().toPlainText(), summary);
    }

    void floatingBarWhileTheMeetingIsBusy() {
        const Note note = fixture->storeNote("Bar");
        int built = 0;
        // Stands in for the real bar and counts how often the screen asks for one, which tells a
        // bar that stayed from one that was rebuilt.
        auto view = fixture->open(note, nullptr, [&built](RecordingViewModel&, QWidget* parent) {
            ++built;
            return new QLabel(QStringLiteral("bar"), parent);
        });
        show(*view);
        QVERIFY(!view->floatingBar());
        session().activeMeetingNoteId = note.id;
        session().isStartingMeeting = true;
        QTRY_VERIFY(view->floatingBar());
        // Shown and laid out on a later turn of the event loop.
        QTRY_VERIFY(view->floatingBar()->isVisible());
        QTRY_VERIFY(view->floatingBar()->geometry().bottom() > view->myNotesEditor().geometry().bottom());
        // Between this line and the next the meeting is neither starting nor recording. Both
        // changes fall within one turn of the event loop, so the gap must not take the bar down.
        session().isStartingMeeting = false;
        session().isRecording = true;
        // Time for a rebuild that must not come: the bar already up stays.
        QTest::qWait(10);
        QCOMPARE(built, 1);
        // The meeting is still active, but being active without any work under way does not keep
        // the bar.
        session().isRecording = false;
        QTRY_VERIFY(!view->floatingBar());
        session().isGeneratingAISummary = true;
        QTRY_VERIFY(view->floatingBar());
        // Generation is still on, but it no longer belongs to this note, so the bar goes.
        session().activeMeetingNoteId = std::nullopt;
        QTRY_VERIFY(!view->floatingBar());
    }

    void askAIUsesTheShownTranscriptAndTitle() {
        Note note = fixture->storeNote("Stored title");
        note.rawTranscript = QStringLiteral("\nWe decided.\n");
        fixture->bed.store.notifier().updateNote(note);
        fixture->bed.store.notifier().waitForPendingWrites();
        auto view = fixture->open(note);
        show(*view);
        QVERIFY(view->askAIButton().button().isEnabled());
        QCOMPARE(view->askAIButton().button().toolTip(),
                 QStringLiteral("Copy the full transcript and open ChatGPT or Claude"));
        QTest::mouseClick(&view->titleField().label(), Qt::LeftButton);
        view->titleField().field().selectAll();
        QTest::keyClicks(&view->titleField().field(), "Edited title");
        // The title edit has not been committed, and the prompt already uses it.
        QVERIFY(view->askAIButton().promptText().startsWith(QStringLiteral("Meeting title: Edited title\n\n")));
        // The line break at the end of the stored text is dropped before the prompt adds its own:
        // "Live words" below has none and still gets exactly one before the closing fence.
        QVERIFY(view->askAIButton().promptText().endsWith(QStringLiteral("We decided.\n```")));

        // The running meeting's live transcript and title.
        session().activeMeetingNoteId = note.id;
        session().finalTranscript = QStringLiteral("Live words");
        session().meetingTitle = QStringLiteral("Live title");
        QTRY_VERIFY(view->askAIButton().promptText().endsWith(QStringLiteral("Live words\n```")));
        QVERIFY(view->askAIButton().promptText().startsWith(QStringLiteral("Meeting title: Live title\n\n")));
        // A transcript of spaces counts as none, and the button is disabled even though the note
        // still holds stored words.
        session().finalTranscript = QStringLiteral("  ");
        QTRY_VERIFY(!view->askAIButton().button().isEnabled());
    }

    void failedResumeShowsTheRecordingError() {
        const Note note = fixture->storeNote("Resume refused");
        auto view = fixture->open(note);
        show(*view);
        // Another meeting runs: the session refuses and no alert is shown.
        session().activeMeetingNoteId = QUuid::createUuid();
        QTest::mouseClick(&view->resumeButton(), Qt::LeftButton);
        // A refusal by the session is told through its feedback message. The alert is kept for
        // errors of the recording manager.
        QVERIFY(!view->findChild<QMessageBox*>());
        QCOMPARE(session().userFeedbackMessage().value_or(QString()),
                 QStringLiteral("Another meeting is already active. Open it before resuming a different meeting."));
        // With an error of the recording manager, the alert shows it.
        fixture->bed.manager->error = Error{QStringLiteral("RecordingError"), 2, QStringLiteral("No microphone")};
        QTest::mouseClick(&view->resumeButton(), Qt::LeftButton);
        QMessageBox* alert = nullptr;
        // The assignment inside the polled condition keeps the alert it finds for the checks that
        // follow.
        QTRY_VERIFY((alert = view->findChild<QMessageBox*>()));
        QCOMPARE(alert->windowTitle(), QStringLiteral("Recording Error"));
        QCOMPARE(alert->text(), QStringLiteral("No microphone"));
        // As plain text, an error message that contains markup is shown literally and not
        // rendered.
        QCOMPARE(alert->textFormat(), Qt::PlainText);
        alert->button(QMessageBox::Ok)->click();
        QVERIFY(view->resumeButton().isVisible());
    }

    void fontSizeKeysWhileShown() {
        // Starts from the default size, whatever was stored before.
        fixture->bed.defaults.remove(QStringLiteral("editor.fontSize"));
        const Note note = fixture->storeNote("Keys", "notes");
        auto view = fixture->open(note);
        show(*view);
        view->setSelectedNotesTab(NotesTab::myNotes);
        auto& editor = view->myNotesEditor().view();
        QTest::keyClick(&editor, Qt::Key_Equal, Qt::ControlModifier);
        // Both key forms enlarge the text, since on many keyboards plus is the shifted equals key.
        // Two presses reach 18 and one Ctrl+Minus returns to 16, a step of 2.
        QTest::keyClick(&editor, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view->editorTheme().fontSize(), 18.0);
        QCOMPARE(fixture->bed.defaults.doubleValue(QStringLiteral("editor.fontSize")), 18.0);
        // The screen takes the shortcuts before the editor can insert them as characters.
        QCOMPARE(editor.toPlainText(), QStringLiteral("notes"));
        QCOMPARE(editor.document()->defaultFont().pixelSize(), 18);
        QTest::keyClick(&editor, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(view->editorTheme().fontSize(), 16.0);
        // Without Ctrl the keys are text.
        editor.moveCursor(QTextCursor::End);
        QTest::keyClicks(&editor, "=-");
        QCOMPARE(editor.toPlainText(), QStringLiteral("notes=-"));
        // Hidden, the screen no longer watches the keys.
        view->hide();
        QLineEdit elsewhere;
        show(elsewhere);
        // The key goes to another window of the same application, where a watch still in place
        // would change the size.
        QTest::keyClick(&elsewhere, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(view->editorTheme().fontSize(), 16.0);
        fixture->bed.defaults.remove(QStringLiteral("editor.fontSize"));
    }

    // The interval runs on the test's clock.
    void textFromOutsideWaitsForTheDebounceInterval() {
        fixture->bed.defaults.set(QStringLiteral("editor.markdownDebounceSeconds"), 0.3);
        // The clock's timers have to be in place before the screen opens, because they are handed
        // over at that point.
        fixture->timers = fixture->clock.timers();
        const Note note = fixture->storeNote("Debounce");
        auto view = fixture->open(note);
        show(*view);
        // Counted once the screen is up, so that timers it started on opening are not taken for
        // the editor's wait.
        const int pendingBefore = fixture->clock.pendingCount();
        session().activeMeetingNoteId = note.id;
        session().aiSummary = QStringLiteral("# Arrived");
        // The screen has handed the text to the editor, which waits.
        QTRY_COMPARE(fixture->clock.pendingCount(), pendingBefore + 1);
        // The interval of 0.3 s is 300 ms: after 299 ms the editor is still empty, and the last
        // millisecond brings the text in.
        fixture->clock.advance(std::chrono::milliseconds(299));
        QCOMPARE(view->aiSummaryEditor().view().toPlainText(), QString());
        fixture->clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(view->aiSummaryEditor().view().toPlainText(), QStringLiteral("# Arrived"));
        // Styled once taken in.
        QCOMPARE(view->aiSummaryEditor().view().highlighter().spansOfLine(0).value(0).element,
                 MarkdownElement::heading1);
        fixture->bed.defaults.remove(QStringLiteral("editor.markdownDebounceSeconds"));
    }

    // A note deleted while its screen is open stays on screen.
    void deletedNoteKeepsItsScreen() {
        const Note note = fixture->storeNote("Going away", "notes");
        auto view = fixture->open(note);
        show(*view);
        fixture->bed.store.notifier().deleteNote(note.id);
        // The deletion has to be complete before the pause below, or a reload it caused could come
        // after the checks.
        fixture->bed.store.notifier().waitForPendingWrites();
        // Time for a reload the deletion must not cause.
        QTest::qWait(10);
        // The model keeps its own copy of the note, so the title remains available after the
        // stored row is gone.
        QCOMPARE(view->noteModel().currentNote().title, QStringLiteral("Going away"));
        QCOMPARE(view->titleField().label().text(), QStringLiteral("Going away"));
    }
};

QTEST_MAIN(tst_MeetingView)
#include "tst_MeetingView.moc"
