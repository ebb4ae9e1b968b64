/*
 * Builds the recording card and keeps it in step with the session. Four mirrored session values
 * each lead to refresh(), which rewrites the labels, icons and button state, while the model
 * status arrives separately through setStatus(). The buttons act on the session or call
 * openActiveMeeting(), as does a left click elsewhere on the card. The dot and the outline take
 * their colour from stateColor() as they paint, so a change of state only has to repaint them.
 */
#include "SidebarRecordingControls.h"

#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "session/RecordingViewModel.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/components/SymbolIcon.h"
#include "ui/navigation/NavigationState.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>

namespace {

// The status dot: a filled circle of 8 points in the card's state colour.
class Dot : public QWidget {
public:
    // Takes a function instead of a colour, so each repaint asks for the current one. Whatever the
    // function captures must outlive the dot.
    Dot(std::function<QColor()> color, QWidget* parent) : QWidget(parent), m_color(std::move(color)) {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color());
        painter.drawEllipse(rect());
    }

private:
    std::function<QColor()> m_color;
};

// The fixed-width font is for text whose digits change, such as the clock, which would otherwise
// shift as it ticks.
QLabel* label(QWidget* parent, int pixelSize, QFont::Weight weight, bool monospaced = false) {
    auto* text = new QLabel(parent);
    text->setTextFormat(Qt::PlainText);
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : text->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    text->setFont(font);
    return text;
}

// The button shows only an icon, so the help text is also its accessible name. The icon is set in
// refresh(), as is the help of the pause button, whose wording depends on the state.
QToolButton* cardButton(QWidget* parent, const QString& help) {
    auto* button = new QToolButton(parent);
    button->setIconSize(QSize(18, 18));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setCursor(Qt::PointingHandCursor);
    FocusRingOverlay::attach(button, 4);
    return button;
}

} // namespace

// Members are initialised in the order the header declares them: the widgets refresh() writes to
// come before the mirrors whose callbacks call it. The dot's function reads m_isPaused, which is
// initialised after the dot; that works because the function runs when the dot paints, not while
// the card is being constructed.
SidebarRecordingControls::SidebarRecordingControls(RecordingViewModel& session, NavigationState& navigationState,
                                                   NotificationCenter& commandBus, QWidget* parent)
    : SidebarCard(parent), m_session(session), m_navigationState(navigationState), m_commandBus(commandBus),
      m_dot(new Dot([this] { return stateColor(); }, this)),
      m_state(label(this, 12, QFont::DemiBold)), m_clock(label(this, 13, QFont::DemiBold, true)),
      m_statusBlock(new QWidget(this)), m_statusText(label(m_statusBlock, 11, QFont::Normal)),
      m_progress(new QProgressBar(m_statusBlock)), m_pauseResume(cardButton(this, {})),
      m_stop(cardButton(this, tr("Stop recording"))), m_open(cardButton(this, tr("Open active meeting"))),
      m_isPaused(session.isPaused, [this] { refresh(); }),
      m_recordingTime(session.recordingTimeString, [this] { refresh(); }),
      m_activeMeeting(session.activeMeetingNoteId, [this] { refresh(); }),
      m_currentSessionNote(session.currentSessionNoteId, [this] { refresh(); }) {
    setObjectName(QStringLiteral("SidebarRecordingControls"));
    m_state->setObjectName(QStringLiteral("recordingState"));
    m_clock->setObjectName(QStringLiteral("recordingClock"));
    m_statusText->setWordWrap(true);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);

    // The status lines do not take clicks: a click there opens the meeting.
    for (QWidget* passive : std::initializer_list<QWidget*>{m_dot, m_state, m_clock, m_statusBlock})
        passive->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(m_dot);
    header->addWidget(m_state);
    header->addStretch(1);
    header->addWidget(m_clock);

    auto* status = new QVBoxLayout(m_statusBlock);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    status->addWidget(m_statusText);
    status->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_pauseResume);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_open);
    buttons->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    auto* statusArea = new QVBoxLayout;
    statusArea->setSpacing(10);
    statusArea->addLayout(header);
    statusArea->addWidget(m_statusBlock);
    column->addLayout(statusArea);
    column->addLayout(buttons);

    // Each action reads the session's state when it runs, not when the card was drawn.
    connect(m_pauseResume, &QToolButton::clicked, this, [this] {
        if (m_session.isPaused())
            m_session.resumeRecording();
        else
            m_session.pauseRecording();
    });
    connect(m_stop, &QToolButton::clicked, this, [this] { m_session.finishMeeting(false); });
    connect(m_open, &QToolButton::clicked, this, &SidebarRecordingControls::openActiveMeeting);
    PaletteRestyler::attach(this, [this] { refresh(); });
    // The card starts without a status line and keeps none until setStatus() is given one;
    // refresh() then fills in the texts and icons not set above.
    setStatus(std::nullopt);
    refresh();
}

QColor SidebarRecordingControls::stateColor() const {
    return m_isPaused() ? Color::warning() : Color::error();
}

// An empty status hides the whole block, leaving the old text in place but unseen. A status
// without progress shows its text and hides the bar.
void SidebarRecordingControls::setStatus(const std::optional<SidebarModelStatus>& status) {
    m_statusBlock->setVisible(status.has_value());
    if (!status)
        return;
    m_statusText->setText(status->text);
    m_progress->setVisible(status->progress.has_value());
    // The bar counts in thousandths: 0.25 becomes 250. Clamping comes first, so 1.2 gives 1000 and
    // -0.1 gives 0; QProgressBar ignores values outside its range and would keep the previous one.
    if (status->progress)
        m_progress->setValue(int(std::clamp(*status->progress, 0.0, 1.0) * 1000));
}

// Either identifier is enough. refresh() uses this to enable the open button, and
// openActiveMeeting() checks it again because a click on the card does not pass through that
// button.
bool SidebarRecordingControls::hasOpenableMeeting() const {
    return m_activeMeeting().has_value() || m_currentSessionNote().has_value();
}

void SidebarRecordingControls::openActiveMeeting() {
    if (!hasOpenableMeeting())
        return;
    // The tab is selected before the command is posted, so its handler runs with Meetings already
    // chosen.
    m_navigationState.selectedSidebarItem = Sidebar::NavigationItem::meetings;
    m_commandBus.post(CommandNames::OpenActiveMeetingNotes);
}

// It is not told which value changed, so it sets everything again except the status text and
// progress, which belong to setStatus().
void SidebarRecordingControls::refresh() {
    const bool paused = m_isPaused();
    m_state->setText(paused ? tr("Paused") : tr("Recording"));
    m_state->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(Color::secondaryText())));
    m_clock->setText(m_recordingTime());
    m_clock->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(Color::primaryText())));
    m_statusText->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(Color::secondaryText())));
    // The help and the icon name what a click will do, not the current state: while paused they
    // offer to resume.
    const QString help = paused ? tr("Resume recording") : tr("Pause recording");
    m_pauseResume->setToolTip(help);
    m_pauseResume->setAccessibleName(help);
    m_pauseResume->setIcon(SymbolIcon::named(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill")));
    m_stop->setIcon(SymbolIcon::named(QStringLiteral("stop.fill"), Color::error()));
    m_open->setIcon(SymbolIcon::named(QStringLiteral("square.and.pencil")));
    m_open->setEnabled(hasOpenableMeeting());
    // New label texts do not recolour the dot or the outline. Each is painted from stateColor(),
    // so both the dot and the card are asked to repaint.
    m_dot->update();
    update();
}

QColor SidebarRecordingControls::borderColor() const {
    return Color::withOpacity(stateColor(), 0.2);
}

// Acts on release and only with the pointer still over the card, so dragging off before letting go
// cancels the click. Clicks on the dot, the labels and the status block also arrive here, as those
// widgets let the mouse through.
void SidebarRecordingControls::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openActiveMeeting();
}
