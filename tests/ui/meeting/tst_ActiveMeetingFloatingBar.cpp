/*
 * Drives a floating bar against the fixture's shared session. Look tests set the session's flags
 * by hand through enter() and compare labels, colours and tooltips; meeting tests call bed.start()
 * and bed.begin(), click, and wait for the session to change before reading the bar. Transcript
 * results go in at the recording manager, pass through the session and come out in the overlay or
 * on the clipboard. The fixture serves the next test too, so the tests that change the defaults,
 * the answer delay or the AI provider put them back themselves.
 */
#include "MeetingScreenFixture.h"

#include "ai/APIProvider.h"
#include "app/AppMenus.h"
#include "platform/CommandNames.h"
#include "ui/components/AccessiblePopups.h"
#include "ui/components/AppButton.h"
#include "ui/components/Color.h"
#include "ui/meeting/ActiveMeetingFloatingBar.h"
#include "ui/meeting/FloatingBarIconButton.h"
#include "ui/meeting/GenerateNotesButton.h"
#include "ui/meeting/StatusIndicator.h"
#include "ui/meeting/TranscriptEntries.h"
#include "ui/meeting/TranscriptOverlayList.h"
#include "ui/meeting/TranscriptOverlayPopup.h"
#include "ui/meeting/TranscriptOverlayPresenter.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolButton>

namespace {

// The session's phases as the bar sees them.
enum class Phase { starting, recording, paused, finalizing, generating };

// Puts the session in a phase by writing its flags, with no meeting or sound behind it. Every
// phase flag is assigned on each call, so a phase entered earlier leaves nothing behind.
void enter(RecordingViewModel& session, Phase phase, bool muted) {
    session.isStartingMeeting = phase == Phase::starting;
    // A paused meeting still counts as recording: Phase::paused sets both isRecording and
    // isPaused.
    session.isRecording = phase == Phase::recording || phase == Phase::paused;
    session.isPaused = phase == Phase::paused;
    session.isWaitingForTranscription = phase == Phase::finalizing;
    session.isGeneratingAISummary = phase == Phase::generating;
    session.isMicMuted = muted;
}

// The palette or platform colour a column names.
QColor named(const QString& name) {
    if (name == "accent")
        return Color::primaryAccent();
    if (name == "orange")
        return FloatingBarState::systemOrange();
    if (name == "red")
        return FloatingBarState::systemRed();
    if (name == "green")
        return Color::success();
    // "text" ends here, and so does a name that is not listed above. "spinner" is no colour, so
    // the callers test for it before they ask for one.
    return Color::primaryText();
}

// One icon button as the table states it: label (tooltip and accessible
// name), symbol and its colour, enabled.
// Whether the overlay shows, as the bar says and as its button reads to a screen reader.
void compareShown(ActiveMeetingFloatingBar& bar, bool shown) {
    QCOMPARE(bar.showTranscript(), shown);
    // state().checked is a bit-field, which QCOMPARE cannot take by reference or match to a bool;
    // the cast makes it a plain bool.
    QCOMPARE(bool(QAccessible::queryAccessibleInterface(&bar.transcriptButton())->state().checked), shown);
}

// Splits a table cell of four parts in fixed order. "Unmute microphone|mic.slash|red|enabled" asks
// for that label in three places (label, tooltip, accessible name), the symbol mic.slash, the red
// of named() and an enabled button. A failed QCOMPARE leaves only this helper: the test is marked
// as failed, but its caller runs on.
void compareButton(const FloatingBarIconButton& button, const QString& expected) {
    const QStringList parts = expected.split(QLatin1Char('|'));
    QCOMPARE(button.accessibilityLabel(), parts[0]);
    QCOMPARE(button.toolTip(), parts[0]);
    QCOMPARE(button.accessibleName(), parts[0]);
    QCOMPARE(button.symbol(), parts[1]);
    QCOMPARE(button.symbolColor(), named(parts[2]));
    QCOMPARE(button.isEnabled(), parts[3] == QLatin1String("enabled"));
}

} // namespace

// Lets Phase travel through a test data column. The macro has to stand at global scope, so it
// comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Phase)

// The floating bar over the real session: its look in every phase, the
// session operations its clicks run, and the transcript it opens.
class tst_ActiveMeetingFloatingBar : public MeetingScreenTestCase {
    Q_OBJECT

    std::unique_ptr<ActiveMeetingFloatingBar> makeBar() {
        // The bar gets the fixture's own command center, which postToggleTranscript() posts to,
        // and the general pasteboard, from which the copy test reads the text back. The caller
        // owns the bar.
        auto bar =
            std::make_unique<ActiveMeetingFloatingBar>(session(), fixture->bed.center, Pasteboard::general());
        bar->show();
        return bar;
    }

    // Stands for the menu or shortcut: it reaches the bar through the command center and not
    // through the button. The tests read the bar straight after posting, so they count on the bar
    // having handled the command by the time post() returns.
    void postToggleTranscript() { fixture->bed.center.post(CommandNames::ToggleTranscriptCommand); }

private slots:
    void eachPhaseHasItsLook_data() {
        // The columns "pauseResume" and "microphone" hold the four parts compareButton() splits;
        // "generate" holds only text and enabled state. "dot" and "generateIcon" hold a colour
        // name for named(), or "spinner" when a busy indicator takes the colour's place.
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("dot");
        QTest::addColumn<QString>("pauseResume");
        QTest::addColumn<bool>("transcriptEnabled");
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<QString>("generate");
        QTest::addColumn<QString>("generateHelp");
        QTest::addColumn<QString>("generateIcon");

        // Starting is the one phase in the table with the transcript button disabled. Finalizing
        // and generating keep it enabled although their other buttons are off.
        QTest::newRow("starting") << Phase::starting << false << "Starting"
                                  << "spinner"
                                  << "Pause recording|pause.fill|text|disabled" << false
                                  << "Mute microphone|mic|text|disabled"
                                  << "Starting|disabled"
                                  << "Wait for recording to start"
                                  << "spinner";
        QTest::newRow("recording") << Phase::recording << false << "Recording"
                                   << "red"
                                   << "Pause recording|pause.fill|text|enabled" << true
                                   << "Mute microphone|mic|text|enabled"
                                   << "Pause to generate|disabled"
                                   << "Pause recording to unlock enhanced AI notes"
                                   << "orange";
        // Muting touches the microphone column alone: label, symbol and colour change, while the
        // status and the generate capsule stay as in the unmuted row. The same holds for the two
        // paused rows.
        QTest::newRow("recording, muted")
            << Phase::recording << true << "Recording"
            << "red"
            << "Pause recording|pause.fill|text|enabled" << true << "Unmute microphone|mic.slash|red|enabled"
            << "Pause to generate|disabled"
            << "Pause recording to unlock enhanced AI notes"
            << "orange";
        // Only the paused rows have an enabled capsule: while recording it asks for a pause first,
        // and in the other phases it is busy.
        QTest::newRow("paused") << Phase::paused << false << "Paused"
                                << "orange"
                                << "Resume recording|play.fill|green|enabled" << true
                                << "Mute microphone|mic|text|enabled"
                                << "Generate notes|enabled"
                                << "Generate enhanced AI notes"
                                << "accent";
        QTest::newRow("paused, muted")
            << Phase::paused << true << "Paused"
            << "orange"
            << "Resume recording|play.fill|green|enabled" << true << "Unmute microphone|mic.slash|red|enabled"
            << "Generate notes|enabled"
            << "Generate enhanced AI notes"
            << "accent";
        // No finish asked for notes: none are promised (see theFinalizingTooltipPromisesNotesOnlyWhenAsked).
        QTest::newRow("finalizing") << Phase::finalizing << false << "Finalizing"
                                    << "accent"
                                    << "Pause recording|pause.fill|text|disabled" << true
                                    << "Mute microphone|mic|text|disabled"
                                    << "Finalizing|disabled"
                                    << "Finishing the meeting without AI notes"
                                    << "spinner";
        QTest::newRow("generating") << Phase::generating << false << "Generating"
                                    << "accent"
                                    << "Pause recording|pause.fill|text|disabled" << true
                                    << "Mute microphone|mic|text|disabled"
                                    << "Generating|disabled"
                                    << "Generating enhanced AI notes"
                                    << "spinner";
    }
    void eachPhaseHasItsLook() {
        QFETCH(Phase, phase);
        QFETCH(bool, muted);
        QFETCH(QString, status);
        QFETCH(QString, dot);
        QFETCH(QString, pauseResume);
        QFETCH(bool, transcriptEnabled);
        QFETCH(QString, microphone);
        QFETCH(QString, generate);
        QFETCH(QString, generateHelp);
        QFETCH(QString, generateIcon);
        // Minutes run on past the hour, so 75 minutes and 3 seconds must show as "75:03" and not
        // be turned into hours.
        session().recordingTimeString = QStringLiteral("75:03");
        auto bar = makeBar();
        // The phase is entered after the bar exists, so the row checks that the bar follows a
        // change and not just what it reads when it is built.
        enter(session(), phase, muted);
        // The bar reads the session on the turn after it changed.
        QCoreApplication::processEvents();

        QCOMPARE(bar->statusLabel().text(), status);
        QCOMPARE(bar->timeLabel().text(), QStringLiteral("75:03"));
        // A busy indicator has no colour to compare, so the colour is looked at only in rows that
        // name one.
        QCOMPARE(bar->indicator().isBusy(), dot == "spinner");
        if (dot != "spinner")
            QCOMPARE(bar->indicator().color(), named(dot));
        compareButton(bar->pauseResumeButton(), pauseResume);
        // The overlay is closed in all these rows, so the label, symbol and colour of this button
        // are fixed and just its enabled state comes from the table.
        compareButton(bar->transcriptButton(), QStringLiteral("Show transcript|captions.bubble|text|") +
                                                   (transcriptEnabled ? "enabled" : "disabled"));
        compareButton(bar->microphoneButton(), microphone);

        const GenerateNotesButton& capsule = bar->generateButton();
        const QStringList generateParts = generate.split(QLatin1Char('|'));
        QCOMPARE(capsule.text(), generateParts[0]);
        QCOMPARE(capsule.accessibleName(), generateParts[0]);
        QCOMPARE(capsule.isEnabled(), generateParts[1] == QLatin1String("enabled"));
        // The capsule keeps its own availability beside the widget's enabled state; the two must
        // not drift apart.
        QCOMPARE(capsule.isAvailable(), capsule.isEnabled());
        QCOMPARE(capsule.toolTip(), generateHelp);
        QCOMPARE(capsule.accessibleDescription(), generateHelp);
        QCOMPARE(capsule.isBusy(), generateIcon == "spinner");
        if (generateIcon != "spinner")
            QCOMPARE(capsule.wandColor(), named(generateIcon));
    }

    // A real finish, its last chunk still with the recognizer: the tooltip
    // speaks of AI notes only when the finish writes them.
    void theFinalizingTooltipPromisesNotesOnlyWhenAsked_data() {
        QTest::addColumn<bool>("writesNotes");
        QTest::addColumn<QString>("help");
        QTest::newRow("Generate Notes") << true << "Finalizing transcript before generating enhanced AI notes";
        QTest::newRow("Stop") << false << "Finishing the meeting without AI notes";
    }
    void theFinalizingTooltipPromisesNotesOnlyWhenAsked() {
        QFETCH(bool, writesNotes);
        QFETCH(QString, help);
        auto& bed = fixture->bed;
        // A chunk this long keeps the speech together until the finish, and the delayed answer
        // then holds the session in its waiting state long enough for the tooltip to be read.
        // Without the delay the phase could pass before the bar is looked at.
        bed.defaults.set(RecordingManager::chunkDurationSecondsKey, 60);
        bed.setAnswerDelay(std::chrono::seconds(2));
        QVERIFY(bed.start());
        QVERIFY(bed.begin());
        // The finish needs some recorded time behind it, so the test waits for the clock to leave
        // "00:00".
        QTRY_VERIFY_WITH_TIMEOUT(session().recordingTimeString() != QStringLiteral("00:00"), 20000);
        auto bar = makeBar();
        session().finishMeeting(writesNotes);
        // The session is waited for first and the bar second, because the bar redraws a turn of
        // the event loop later. The tooltip is compared only once the capsule's text shows that
        // the redraw has happened.
        QTRY_VERIFY(session().isWaitingForTranscription());
        QTRY_COMPARE(bar->generateButton().text(), QStringLiteral("Finalizing"));
        QCOMPARE(bar->generateButton().toolTip(), help);
        // The delayed answer must arrive and the finish end before the settings go back; otherwise
        // the next row would begin with this meeting still finishing.
        QTRY_VERIFY_WITH_TIMEOUT(!session().isFinishing(), 30000);
        bed.setAnswerDelay(std::chrono::milliseconds(0));
        bed.defaults.remove(RecordingManager::chunkDurationSecondsKey);
    }

    void theClockFollowsTheSession() {
        auto bar = makeBar();
        enter(session(), Phase::recording, false);
        session().recordingTimeString = QStringLiteral("00:41");
        QTRY_COMPARE(bar->timeLabel().text(), QStringLiteral("00:41"));
        // Three-digit minutes must show in full as well.
        session().recordingTimeString = QStringLiteral("100:00");
        QTRY_COMPARE(bar->timeLabel().text(), QStringLiteral("100:00"));
    }

    void pauseMuteAndResumeRunTheSessionsOperations() {
        QVERIFY(fixture->bed.start());
        QVERIFY(fixture->bed.begin());
        auto bar = makeBar();
        // The bar enables the button only after it has read the new recording state; a click on a
        // disabled button would do nothing.
        QTRY_VERIFY(bar->pauseResumeButton().isEnabled());

        // Each click is followed by two waits, first for the session and then for the bar. That
        // tells a click that never reached the session from a bar that did not follow it.
        QTest::mouseClick(&bar->microphoneButton(), Qt::LeftButton);
        QTRY_VERIFY(session().isMicMuted());
        QTRY_COMPARE(bar->microphoneButton().symbol(), QStringLiteral("mic.slash"));

        QTest::mouseClick(&bar->pauseResumeButton(), Qt::LeftButton);
        QTRY_VERIFY(session().isPaused());
        QTRY_COMPARE(bar->statusLabel().text(), QStringLiteral("Paused"));
        QVERIFY(bar->generateButton().isEnabled());
        // Muting stays available while paused.
        QTest::mouseClick(&bar->microphoneButton(), Qt::LeftButton);
        QTRY_VERIFY(!session().isMicMuted());

        QTest::mouseClick(&bar->pauseResumeButton(), Qt::LeftButton);
        QTRY_VERIFY(!session().isPaused());
        QTRY_COMPARE(bar->statusLabel().text(), QStringLiteral("Recording"));
        QVERIFY(!bar->generateButton().isEnabled());
        // Ends the real meeting without notes, so that the next test finds the recorder and the
        // session free.
        QCOMPARE(fixture->bed.finish(false), std::optional(true));
    }

    // The capsule and the menu's Generate Notes run one action: pressed twice, in
    // any mix, before the bar has redrawn, they finish the meeting once.
    void generateNotesFinishesTheMeetingOnce_data() {
        QTest::addColumn<QStringList>("presses");
        QTest::newRow("the capsule twice") << QStringList{"capsule", "capsule"};
        QTest::newRow("the capsule, then the menu") << QStringList{"capsule", "menu"};
        QTest::newRow("the menu twice") << QStringList{"menu", "menu"};
    }
    void generateNotesFinishesTheMeetingOnce() {
        QFETCH(QStringList, presses);
        auto& server = fixture->bed.server;
        // Forgets the requests of earlier tests and rows, since the count below must cover this
        // meeting alone.
        server.clearRequests();
        server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("## Notes\n- Ship it"));
        // Notes and title are asked for at the same path, so the answer is swapped when a request
        // comes in: the first one gets the notes and the following one the title "Ship review".
        QObject::connect(&server, &FakeOpenAIServer::requestReceived, &server, [&server] {
            server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("Ship review"));
        });
        // The menus work on this bar, so it is declared first and is destroyed after them.
        QMenuBar menuBar;
        AppMenus menus(menuBar, {fixture->navigation, *fixture->bed.manager, session(), fixture->viewModel,
                                 fixture->bed.center, fixture->bed.defaults, [] {}, [] {}});
        const auto id = fixture->bed.start();
        QVERIFY(id);
        QVERIFY(fixture->bed.begin());
        auto bar = makeBar();
        QTRY_VERIFY(bar->pauseResumeButton().isEnabled());
        // Notes can only be generated from a paused meeting, so both the capsule and the menu
        // action are checked for being enabled before the presses.
        QTest::mouseClick(&bar->pauseResumeButton(), Qt::LeftButton);
        QTRY_VERIFY(bar->generateButton().isEnabled());
        QVERIFY(menus.action("Generate Notes")->isEnabled());

        // A finish with nothing left to transcribe can be over before the bar
        // is drawn again, so the finishes are counted where they begin.
        int finishes = 0;
        // Counts only the changes to true, where a finish begins; the change back to false adds 0.
        // The counter is declared before the subscription whose callback writes to it.
        const auto finishBegins = session().isWaitingForTranscription.subscribe(
            [&finishes](bool waiting) { finishes += waiting ? 1 : 0; });
        // There must be no wait between the presses. One turn of the event loop would let the bar
        // disable its capsule, and the second press would no longer test anything.
        for (const QString& press : presses) {
            if (press == "capsule")
                QTest::mouseClick(&bar->generateButton(), Qt::LeftButton);
            else
                menus.action("Generate Notes")->trigger();
        }
        // The session lets go of the note's id at the end of the finish, so the saved note and the
        // requests are read only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!session().activeMeetingNoteId(), 30000);
        QCOMPARE(finishes, 1);
        // The server belongs to the fixture and lives on. Left connected, the handler would
        // replace the answers that a later test scripts.
        QObject::disconnect(&server, &FakeOpenAIServer::requestReceived, &server, nullptr);
        QCOMPARE(server.requests().size(), 2); // the notes, then the title
        const auto saved = fixture->stored(*id);
        QVERIFY(saved);
        QCOMPARE(saved->formattedNotes, QStringLiteral("## Notes\n- Ship it"));
        QCOMPARE(saved->title, QStringLiteral("Ship review"));
    }

    void generateNotesWithoutAProviderKeepsThePausedBar() {
        // With this provider selected the session turns the request down and explains itself in
        // userFeedbackMessage; the meeting must stay as it was.
        fixture->bed.openAI->selectedProvider = APIProvider::openAI;
        const auto id = fixture->bed.start();
        QVERIFY(id);
        QVERIFY(fixture->bed.begin());
        auto bar = makeBar();
        QTRY_VERIFY(bar->pauseResumeButton().isEnabled());
        QTest::mouseClick(&bar->pauseResumeButton(), Qt::LeftButton);
        QTRY_VERIFY(bar->generateButton().isEnabled());
        QTest::mouseClick(&bar->generateButton(), Qt::LeftButton);
        // The message proves that the click was handled. Checking for an unchanged bar before that
        // could pass simply because nothing had happened yet.
        QTRY_VERIFY(session().userFeedbackMessage().has_value());
        // Time for a change of state the refusal must not cause.
        QTest::qWait(50);
        QCOMPARE(bar->statusLabel().text(), QStringLiteral("Paused"));
        QVERIFY(bar->generateButton().isEnabled());
        QVERIFY(session().isRecording());
        // The provider lives in the shared fixture, so it is put back before the meeting is ended.
        fixture->bed.openAI->selectedProvider = APIProvider::ollama;
        QCOMPARE(fixture->bed.finish(false), std::optional(true));
    }

    void toggleTranscriptCommandDoesNothingWhileStarting() {
        auto bar = makeBar();
        enter(session(), Phase::starting, false);
        // Waits until the bar has taken in the starting phase, so the command meets a bar that
        // already shows its disabled button.
        QTRY_VERIFY(!bar->transcriptButton().isEnabled());
        postToggleTranscript();
        compareShown(*bar, false);
        // The command must not even create the popup, rather than create one and keep it hidden.
        QVERIFY(!bar->transcriptOverlay().popup());

        enter(session(), Phase::recording, false);
        // Posted with no turn of the event loop after the phase changed, so the command has to go
        // by the session as it is now and not by the button as last drawn.
        postToggleTranscript();
        compareShown(*bar, true);
        QVERIFY(bar->transcriptOverlay().popup());
        QTRY_VERIFY(bar->transcriptOverlay().popup()->isVisible());
        postToggleTranscript();
        compareShown(*bar, false);
        // showTranscript() turns false at once, but the popup goes away later, so its end is
        // polled.
        QTRY_VERIFY(!bar->transcriptOverlay().popup());
    }

    void theTranscriptButtonOpensTheOverlayAndEveryWayOfClosingResetsIt() {
        // As the program sets it up.
        AccessiblePopups::install();
        enter(session(), Phase::recording, false);
        auto bar = makeBar();
        QTRY_VERIFY(bar->transcriptButton().isEnabled());
        QTest::mouseClick(&bar->transcriptButton(), Qt::LeftButton);
        compareShown(*bar, true);
        TranscriptOverlayView* overlay = bar->transcriptOverlay().overlay();
        QVERIFY(overlay);
        // A screen reader walking down from the application finds it.
        QTRY_VERIFY(bar->transcriptOverlay().popup()->isVisible());
        QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(bar->transcriptOverlay().popup());
        // Checked in both directions: the popup must have an index among the application's
        // children, and the child at that index must be the popup itself.
        QVERIFY(application->indexOfChild(shown) >= 0);
        QCOMPARE(application->child(application->indexOfChild(shown)), shown);
        QCOMPARE(overlay->width(), TranscriptOverlayView::overlayWidth);
        // No transcript yet: the overlay is given the session's stand-in text.
        QCOMPARE(overlay->transcriptStatus(), QStringLiteral("Waiting"));

        // "Done".
        QTest::mouseClick(&overlay->doneButton(), Qt::LeftButton);
        // Every way of closing has to clear the bar's flag and the button's checked state
        // together; the popup itself may take longer to go.
        compareShown(*bar, false);
        QTRY_VERIFY(!bar->transcriptOverlay().popup());

        // A click outside the popup.
        QTest::mouseClick(&bar->transcriptButton(), Qt::LeftButton);
        TranscriptOverlayPopup* popup = bar->transcriptOverlay().popup();
        QVERIFY(popup);
        QTRY_VERIFY(popup->isVisible());
        // The point is relative to the popup's corner, so (-20, -20) lies outside it. It is sent
        // to the popup because an open Qt popup also receives the clicks made beside it.
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
        compareShown(*bar, false);
        QTRY_VERIFY(!bar->transcriptOverlay().popup());

        // Escape; then the button opens it once more.
        QTest::mouseClick(&bar->transcriptButton(), Qt::LeftButton);
        QTRY_VERIFY(bar->transcriptOverlay().popup() && bar->transcriptOverlay().popup()->isVisible());
        QTest::keyClick(bar->transcriptOverlay().popup(), Qt::Key_Escape);
        compareShown(*bar, false);
        // A single click must open the overlay again. Had Escape left the flag set, this click
        // would only have switched it off.
        QTest::mouseClick(&bar->transcriptButton(), Qt::LeftButton);
        compareShown(*bar, true);
    }

    void theOverlayFollowsTheSessionWhileOpen() {
        enter(session(), Phase::recording, false);
        auto bar = makeBar();
        postToggleTranscript();
        TranscriptOverlayView* overlay = bar->transcriptOverlay().overlay();
        QVERIFY(overlay);
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // The results are set on the manager, not on the session, so the whole path is covered:
        // the session turns them into messages and the open overlay picks those up. The source
        // "mic" comes out under the heading "You".
        fixture->bed.manager->transcriptions = QList<TranscriptionResult>{
            {QStringLiteral("We start."), start, false, 0, QStringLiteral("mic"), false}};
        QTRY_COMPARE(overlay->transcriptStatus(), QStringLiteral("Live"));
        QTRY_COMPARE(overlay->list().entries().size(), 1);
        QCOMPARE(overlay->list().toPlainText(), QStringLiteral("You\nWe start.\n"));
    }

    void copyExportsTheWholeMeetingPastTheSessionsCap() {
        enter(session(), Phase::recording, false);
        QList<TranscriptionResult> results;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // Sources alternate, mic for even and system for odd numbers, so that neighbours are not
        // joined under one speaker and each result stays an entry of its own. They lie five
        // seconds apart.
        for (int i = 0; i < 1200; ++i)
            results.append({QStringLiteral("Result %1").arg(i), start.addSecs(5 * i), false, i,
                            i % 2 ? QStringLiteral("system") : QStringLiteral("mic"), false});
        // The silence phrase is dropped from both the display and the copy.
        results.append(
            {QStringLiteral("Thank you."), start.addSecs(6001), false, 1200, QStringLiteral("mic"), false});
        fixture->bed.manager->transcriptions = results;
        // The phrase is dropped before the cap applies: 1201 results become 1200, of which the
        // session keeps the last 1000.
        QCOMPARE(session().transcriptionMessages().size(), 1000);
        auto bar = makeBar();
        postToggleTranscript();
        TranscriptOverlayView* overlay = bar->transcriptOverlay().overlay();
        QVERIFY(overlay);
        QTRY_COMPARE(overlay->list().entries().size(), 1000);
        // 1200 less 1000 leaves the first 200 out, numbers 0 to 199, so the display begins at
        // "Result 200".
        QCOMPARE(overlay->list().entries().first().texts, QStringList{"Result 200"});

        QTest::mouseClick(&overlay->copyButton(), Qt::LeftButton);
        const QString copied = Pasteboard::general().string();
        // The copy is made from the manager's full list and not from the capped messages. mid(0,
        // 1200) leaves off just the silence phrase at index 1200.
        QCOMPARE(copied, TranscriptEntries::copyableTranscriptText(results.mid(0, 1200)));
        QVERIFY(copied.contains(QStringLiteral("MIC AUDIO [00:00]:\n    Result 0\n")));
        // Times count from the first result: number 1199 comes 1199 * 5 = 5995 seconds later,
        // which is 99 minutes and 55 seconds.
        QVERIFY(copied.endsWith(QStringLiteral("[99:55]:\n    Result 1199")));
    }

    void reopeningStartsAtTheEndWithoutLatest() {
        enter(session(), Phase::recording, false);
        QList<TranscriptionResult> results;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 40; ++i)
            results.append({QStringLiteral("Result %1").arg(i), start.addSecs(5 * i), false, i,
                            i % 2 ? QStringLiteral("system") : QStringLiteral("mic"), false});
        // One result of the 40 is held back, to arrive later while the reader is scrolled away
        // from the end.
        fixture->bed.manager->transcriptions = results.mid(0, 39);
        auto bar = makeBar();
        postToggleTranscript();
        TranscriptOverlayView* overlay = bar->transcriptOverlay().overlay();
        // The opening scroll must have come to rest, or its animation could carry the list back to
        // the end after the move to the top.
        QTRY_VERIFY(overlay->list().isAtEnd() && !overlay->list().isScrollAnimating());
        // triggerAction() moves the bar as a user would and emits actionTriggered, which a plain
        // setValue() does not.
        overlay->list().verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        fixture->bed.manager->transcriptions = results;
        // A new result below the visible part must offer the way down and not pull the reader
        // there.
        QTRY_VERIFY(overlay->showScrollButton());

        QTest::mouseClick(&overlay->doneButton(), Qt::LeftButton);
        QTRY_VERIFY(!bar->transcriptOverlay().popup());
        QTest::mouseClick(&bar->transcriptButton(), Qt::LeftButton);
        // The earlier overlay went with its popup, so the old pointer must not be used again; the
        // new overlay is fetched from the presenter.
        overlay = bar->transcriptOverlay().overlay();
        QVERIFY(overlay);
        // Being scrolled away belongs to one opening only: the new overlay follows the end again,
        // although the last one was closed at the top.
        QVERIFY(overlay->isAutoScrolling());
        QVERIFY(!overlay->showScrollButton());
        QVERIFY(!overlay->latestButton().isVisible());
        QTRY_VERIFY(overlay->list().isAtEnd());
    }

    void theOverlayGoesWithTheBar() {
        enter(session(), Phase::recording, false);
        auto bar = makeBar();
        postToggleTranscript();
        // A QPointer turns null when its object is destroyed, so it can be asked safely after the
        // bar is gone.
        QPointer<TranscriptOverlayPopup> popup = bar->transcriptOverlay().popup();
        QVERIFY(popup);
        bar.reset();
        // Checked without a turn of the event loop: the popup must be destroyed along with the
        // bar, as a deferred deletion would still be pending here.
        QVERIFY(!popup);
    }
};

QTEST_MAIN(tst_ActiveMeetingFloatingBar)
#include "tst_ActiveMeetingFloatingBar.moc"
