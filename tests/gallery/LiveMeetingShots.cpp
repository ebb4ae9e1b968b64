/*
 * Supplies the pictures of the recording bar in its phases and of the transcript overlay opened
 * above it. Making a shot puts the shared recording session into a phase and then builds a
 * LiveShot whose bar reads that session. The overlay shots add a prepare step, which needs the
 * window already shown because it places the popup from the bar's position on the screen. Since
 * the session is shared, each shot sets it afresh when it is made, not when the list of shots is
 * built.
 */
#include "Gallery.h"

#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "session/RecordingViewModel.h"
#include "transcription/TranscriptionResult.h"
#include "ui/components/Color.h"
#include "ui/meeting/ActiveMeetingFloatingBar.h"
#include "ui/meeting/FloatingBarIconButton.h"
#include "ui/meeting/TranscriptOverlayView.h"
#include "ui/meeting/TranscriptOverlayList.h"
#include "ui/meeting/TranscriptOverlayPopup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

enum class Phase { starting, recording, muted, paused, finalizing, generating };

// Translates one phase into the session's separate flags, after a reset so that little carries
// over from the shot before. Muted and paused are forms of recording: Phase::paused sets
// isRecording and isPaused, leaves isMicMuted false and shows "42:17".
void setSession(Phase phase) {
    auto& session = RecordingViewModel::shared();
    session.resetSession();
    session.isStartingMeeting = phase == Phase::starting;
    session.isRecording = phase == Phase::recording || phase == Phase::muted || phase == Phase::paused;
    session.isPaused = phase == Phase::paused;
    session.isMicMuted = phase == Phase::muted;
    session.isWaitingForTranscription = phase == Phase::finalizing;
    session.isGeneratingAISummary = phase == Phase::generating;
    session.recordingTimeString =
        phase == Phase::starting ? QStringLiteral("00:00") : QStringLiteral("42:17");
}

QList<TranscriptionResult> conversation(int count) {
    const QStringList lines{"Okay, let's get started. Thanks everyone for joining on short notice.",
                            "Sure. Before we dive in, can I get a quick update on the offline mode?",
                            "Yes. The sync engine is done, and we are testing conflict handling this week.",
                            "Great. What about the migration for large accounts?",
                            "That is the open risk. On the biggest accounts it takes about forty minutes.",
                            "Can we run it in the background while people keep working?",
                            "We think so. Priya is drafting a plan.",
                            "Then let's ship it with the May release and keep the beta label for now."};
    QList<TranscriptionResult> results;
    const QDateTime start(QDate(2024, 5, 14), QTime(14, 0), Qt::UTC);
    for (int i = 0; i < count; ++i)
        results.append({lines[i % lines.size()], start.addSecs(i * 7), false, i,
                        i % 3 == 1 ? QStringLiteral("system") : QStringLiteral("mic"), false});
    return results;
}

// The bottom of a meeting screen: the window's background with the bar
// centred near its lower edge, as the meeting screen pins it.
class LiveShot : public QWidget {
public:
    explicit LiveShot(Phase phase) {
        // Set before the bar is constructed, so the bar starts out from the phase to photograph.
        setSession(phase);
        setAutoFillBackground(true);
        QPalette colors = palette();
        colors.setColor(QPalette::Window, Color::windowBackground());
        setPalette(colors);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 20);
        // Takes up the spare height, which pushes the bar down to the 20-pixel bottom margin.
        layout->addStretch();
        bar = new ActiveMeetingFloatingBar(RecordingViewModel::shared(), NotificationCenter::defaultCenter(),
                                           Pasteboard::general(), this);
        layout->addWidget(bar, 0, Qt::AlignHCenter);
    }

    ActiveMeetingFloatingBar* bar;
};

GalleryShot barShot(const QString& name, Phase phase) {
    // The phase is captured by value because the lambda runs long after barShot has returned, once
    // for each appearance.
    return {name, [phase] { return std::unique_ptr<QWidget>(new LiveShot(phase)); }, QSize(760, 130)};
}

enum class OverlayState { empty, following, latest };

// Opens the transcript over the bar. The popup is drawn inside the shot, so
// the picture holds both.
void openOverlay(QWidget& shot, OverlayState state) {
    // Holds only for shots made as LiveShot. Neither overlay maker sets `window`, so prepare
    // receives the made widget itself.
    auto& live = static_cast<LiveShot&>(shot);
    auto* overlay = new TranscriptOverlayView(Pasteboard::general());
    const QList<TranscriptionResult> results = conversation(state == OverlayState::empty ? 0 : 24);
    const QString transcript = state == OverlayState::empty ? TranscriptOverlayView::noTranscriptText
                                                            : QStringLiteral("Okay, let's get started.");
    overlay->setContent({transcript, results, results});
    auto* popup = new TranscriptOverlayPopup(overlay, live.bar->transcriptButton());
    popup->place();
    // The popup's position is in screen coordinates here and is converted before setParent, which
    // moves a widget to its new parent's origin. With the shot at (100, 50) and the popup at (300,
    // 90), it lands at (200, 40) inside the shot.
    const QPoint at = shot.mapFromGlobal(popup->pos());
    popup->setParent(&shot, Qt::Widget);
    popup->move(at);
    // Changing the parent hides a widget, so it has to be shown again.
    popup->show();
    popup->raise();
    // Past the list's own first scroll to its end, a moment after it shows.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Scrolls away from the end, then delivers one more entry. conversation(25) repeats the same
    // first 24 entries, so just the last one is new, at 14:02:48. Doing this before the wait above
    // would let the list's first scroll undo the move to the top.
    if (state == OverlayState::latest) {
        overlay->list().verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        const QList<TranscriptionResult> more = conversation(25);
        overlay->setContent({transcript, more, more});
    }
}

GalleryShot overlayShot(const QString& name, OverlayState state) {
    return {name, [] { return std::unique_ptr<QWidget>(new LiveShot(Phase::recording)); }, QSize(760, 640),
            [state](QWidget& shot) { openOverlay(shot, state); }};
}

// The bar halfway down a 1366 x 768 screen (the gallery's second screen),
// with room neither above nor below for the overlay's full height: it opens
// above the bar all the same, shorter.
GalleryShot littleRoomShot(const QString& name) {
    return {name, [] { return std::unique_ptr<QWidget>(new LiveShot(Phase::recording)); }, QSize(760, 440),
            [](QWidget& shot) {
                // Without a screen of that size the shot stays where it is. windowHandle() is
                // available because stage shows the widget before it calls prepare.
                for (QScreen* screen : QGuiApplication::screens())
                    if (screen->size() == QSize(1366, 768))
                        shot.windowHandle()->setScreen(screen);
                shot.move(shot.screen()->availableGeometry().topLeft());
                // Lets the move take effect before openOverlay reads positions on the screen.
                Gallery::settle(300);
                openOverlay(shot, OverlayState::following);
            }};
}

std::vector<GalleryShot> shots() {
    return {
        barShot(QStringLiteral("live-bar-starting"), Phase::starting),
        barShot(QStringLiteral("live-bar-recording"), Phase::recording),
        barShot(QStringLiteral("live-bar-recording-muted"), Phase::muted),
        barShot(QStringLiteral("live-bar-paused"), Phase::paused),
        barShot(QStringLiteral("live-bar-finalizing"), Phase::finalizing),
        barShot(QStringLiteral("live-bar-generating"), Phase::generating),
        overlayShot(QStringLiteral("live-overlay-empty"), OverlayState::empty),
        overlayShot(QStringLiteral("live-overlay-following"), OverlayState::following),
        overlayShot(QStringLiteral("live-overlay-latest"), OverlayState::latest),
        littleRoomShot(QStringLiteral("live-overlay-little-room-above")),
    };
}

} // namespace

// Runs before main and stores just the function pointer; the shots themselves are built when
// allShots is called.
BQ_GALLERY_SHOTS(shots);
