/*
 * Builds the strip of recording controls and keeps it in step with the session. A will-change
 * signal queues one refresh(), which reads the state and hands every label, button and the
 * transcript overlay its new look; clicks travel the other way, as calls posted to the session.
 * The bar holds references to the session and uses them in queued calls and callbacks, so the
 * session must outlive it. The background and its shadow are painted by hand inside margins that
 * the layout leaves free.
 */
#include "ActiveMeetingFloatingBar.h"

#include "FloatingBarIconButton.h"
#include "GenerateNotesAction.h"
#include "GenerateNotesButton.h"
#include "ScreenText.h"
#include "StatusIndicator.h"
#include "TranscriptOverlayPresenter.h"

#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "session/RecordingViewModel.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Room around the bar for its shadow (black at 15 %, blurred 8, 4 down).
const QMargins shadowMargins(10, 6, 10, 14);
// An upper limit: paintEvent() takes half the bar's height when that is smaller, so a bar 40 high
// gets 20.
constexpr int barCornerRadius = 30;
// With the offset, the shadow reaches 8 to each side, 4 above and 12 below the bar; shadowMargins
// must stay at least that large or the widget's edge cuts it off.
constexpr int shadowBlur = 8;
constexpr int shadowOffset = 4;
} // namespace

ActiveMeetingFloatingBar::ActiveMeetingFloatingBar(RecordingViewModel& session,
                                                   NotificationCenter& commandBus, Pasteboard& pasteboard,
                                                   QWidget* parent)
    : QWidget(parent), m_session(session) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Has to come first: the presenter and the connections below use the buttons it creates.
    buildLayout();
    m_overlay = new TranscriptOverlayPresenter(
        *m_transcript, pasteboard,
        [&session] {
            const QString transcript = session.finalTranscript();
            return TranscriptOverlayView::Content{
                transcript.isEmpty() ? TranscriptOverlayView::noTranscriptText : transcript,
                session.transcriptionMessages(), session.keptTranscriptionMessages()};
        },
        this);

    m_subscriptions.push_back(m_session.subscribeWillChange([this] { scheduleRefresh(); }));
    m_subscriptions.push_back(
        commandBus.addObserver(CommandNames::ToggleTranscriptCommand, [this](const Notification&) {
            // The command bypasses the button, so it repeats the isStarting() test that refresh()
            // passes to the button's look.
            if (!state().isStarting())
                m_overlay->toggle();
        }));
    connect(m_transcript, &QAbstractButton::clicked, m_overlay, &TranscriptOverlayPresenter::toggle);
    // The button reads as checked while the transcript shows, however it opened or closed.
    m_transcript->setCheckable(true);
    // A click flips a checkable button by itself. This slot is connected after toggle() and so
    // runs after it, setting the button to what the overlay really shows even when toggle()
    // changed nothing.
    connect(m_transcript, &QAbstractButton::clicked, this, [this] { m_transcript->setChecked(showTranscript()); });
    connect(m_overlay, &TranscriptOverlayPresenter::visibleChanged, m_transcript, &QAbstractButton::setChecked);
    connect(m_pauseResume, &QAbstractButton::clicked, this, &ActiveMeetingFloatingBar::pauseOrResume);
    connect(m_microphone, &QAbstractButton::clicked, this, &ActiveMeetingFloatingBar::toggleMicrophone);
    connect(m_generate, &QAbstractButton::clicked, this, &ActiveMeetingFloatingBar::generateNotes);
    PaletteRestyler::attach(this, [this] { restyle(); });
    restyle();
}

ActiveMeetingFloatingBar::~ActiveMeetingFloatingBar() {
    // Lets go of the subscriptions while the bar's members still exist, because their callbacks
    // use them.
    m_subscriptions.clear();
}

void ActiveMeetingFloatingBar::buildLayout() {
    auto* row = new QHBoxLayout(this);
    // The sum is 26, 16, 26, 24: the outer part is left to the shadow, and paintEvent() takes the
    // same shadowMargins off to find the bar.
    row->setContentsMargins(shadowMargins + QMargins(16, 10, 16, 10));
    row->setSpacing(14);

    auto* status = new QHBoxLayout;
    status->setSpacing(10);
    m_indicator = new StatusIndicator(10, this);
    status->addWidget(m_indicator);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    m_status = ScreenText::label(QString(), 12, QFont::DemiBold, this);
    m_time = new QLabel(this);
    m_time->setTextFormat(Qt::PlainText);
    // In a fixed-width font the running digits keep their width, so the controls beside them do
    // not shift every second.
    m_time->setFont(ScreenText::font(QFontDatabase::systemFont(QFontDatabase::FixedFont), 14, QFont::Medium));
    words->addWidget(m_status);
    words->addWidget(m_time);
    status->addLayout(words);
    row->addLayout(status);

    m_divider = new QWidget(this);
    m_divider->setFixedSize(1, 18);
    // The line is nothing but the widget's background, filled with the palette's Window colour
    // that restyle() sets.
    m_divider->setAutoFillBackground(true);
    row->addWidget(m_divider);

    m_pauseResume = new FloatingBarIconButton(this);
    m_transcript = new FloatingBarIconButton(this);
    m_microphone = new FloatingBarIconButton(this);
    m_generate = new GenerateNotesButton(this);
    row->addWidget(m_pauseResume);
    row->addWidget(m_transcript);
    row->addWidget(m_microphone);
    row->addWidget(m_generate);
}

FloatingBarState ActiveMeetingFloatingBar::state() const {
    return FloatingBarState::of(m_session);
}

bool ActiveMeetingFloatingBar::showTranscript() const {
    return m_overlay->isVisible();
}

void ActiveMeetingFloatingBar::scheduleRefresh() {
    // Several changes within one turn end in a single refresh.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // Published values change after their will-change signal: read them on the next turn.
    QMetaObject::invokeMethod(this, &ActiveMeetingFloatingBar::refresh, Qt::QueuedConnection);
}

void ActiveMeetingFloatingBar::refresh() {
    // Cleared before anything is read, so a change signalled during the refresh queues another one
    // instead of being lost.
    m_refreshScheduled = false;
    // One snapshot for all the controls, so they cannot show different phases.
    const FloatingBarState now = state();
    m_indicator->setBusy(now.isStarting());
    m_indicator->setColor(now.statusColor());
    m_status->setText(now.statusText());
    m_time->setText(m_session.recordingTimeString());
    m_pauseResume->setLook(now.pauseResumeLabel(), now.pauseResumeSymbol(), now.pauseResumeColor(),
                           now.recordingControlsDisabled());
    m_transcript->setLook(QStringLiteral("Show transcript"), QStringLiteral("captions.bubble"),
                          Color::primaryText(), now.isStarting());
    m_microphone->setLook(now.microphoneLabel(), now.microphoneSymbol(), now.microphoneColor(),
                          now.recordingControlsDisabled());
    m_generate->setLook(now.generateButtonTitle(), now.generateButtonHelp(), now.isBusy(),
                        now.isGenerateAvailable());
    m_overlay->refresh();
}

void ActiveMeetingFloatingBar::restyle() {
    ScreenText::setColor(*m_status, Color::secondaryText());
    ScreenText::setColor(*m_time, Color::secondaryText());
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, Color::divider());
    m_divider->setPalette(line);
    // The state's colours and the symbols' are handed out in refresh(), so a new palette needs it
    // too; from the constructor this call also fills the bar for the first time.
    refresh();
    update();
}

void ActiveMeetingFloatingBar::pauseOrResume() {
    // Decided by the state at the click, run on a later turn.
    const bool resume = m_session.isPaused();
    MainThread::post(this, [this, resume] {
        if (resume)
            m_session.resumeRecording();
        else
            m_session.pauseRecording();
    });
}

void ActiveMeetingFloatingBar::toggleMicrophone() {
    MainThread::post(this, [this] { m_session.toggleMicrophone(); });
}

void ActiveMeetingFloatingBar::generateNotes() {
    MainThread::post(this, [this] { GenerateNotesAction::run(m_session); });
}

void ActiveMeetingFloatingBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect()).marginsRemoved(shadowMargins.toMarginsF());
    const qreal radius = std::min<qreal>(barCornerRadius, bar.height() / 2);
    QPainterPath shape;
    shape.addRoundedRect(bar, radius, radius);

    // The shadow: rings growing outwards under the bar, together black at 15 % where they all meet.
    QPainterPath outside;
    outside.addRect(rect());
    painter.save();
    // The bar's fill is translucent, so a shadow drawn beneath it would darken it; the clip keeps
    // the shadow outside the shape.
    painter.setClipPath(outside.subtracted(shape));
    painter.setPen(Qt::NoPen);
    // Eight layers of equal alpha a let (1 - a)^8 of the light through, and that should be 0.85.
    // This gives a = 0.0201, or 5 of 255 after rounding.
    painter.setBrush(QColor(0, 0, 0, int(std::lround(255 * (1 - std::pow(0.85, 1.0 / shadowBlur))))));
    for (int ring = 1; ring <= shadowBlur; ++ring) {
        QPainterPath shade;
        // Ring n reaches n beyond the shifted outline, so a point 4.5 outside it lies under rings
        // 5 to 8 only and gets about half the darkness. That is what makes the shadow fade
        // outwards.
        shade.addRoundedRect(bar.translated(0, shadowOffset).adjusted(-ring, -ring, ring, ring),
                             radius + ring, radius + ring);
        painter.drawPath(shade);
    }
    // Also drops the clip, which would otherwise keep the bar itself from being painted.
    painter.restore();

    // The translucent material: the control colour, mostly opaque, with a faint light edge.
    painter.fillPath(shape, Color::withOpacity(Color::controlBackground(), 0.92));
    QPainterPath edge;
    // The outline is inset by half its width to fall on whole pixels, and the radius shrinks by as
    // much to stay parallel to the fill's corners.
    edge.addRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(QColor(255, 255, 255, 20), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
}
