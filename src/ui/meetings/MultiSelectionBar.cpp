/*
 * Shows a floating capsule at the bottom of its parent once more than one item is selected, with a
 * count and two buttons that run the callbacks given at construction. A single animated value from
 * 0 to 1 drives both the vertical position, in place, and the opacity, in paintEvent.
 * setSelectionCount starts that animation in either direction, and the widget is hidden only when
 * a closing run has finished. An event filter on the parent keeps the capsule centred as the
 * parent resizes.
 */
#include "MultiSelectionBar.h"

#include "MeetingsStyle.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/PaletteRestyler.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

namespace {
constexpr int capsuleHeight = 42;
constexpr int bottomPadding = 28;
// Room around the capsule for its shadow.
constexpr int shadowMargin = 20;
constexpr int riseDistance = 24;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 12);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}
} // namespace

MultiSelectionBar::MultiSelectionBar(std::function<void()> onClear, std::function<void()> onDelete,
                                     QWidget* parent)
    : QWidget(parent), m_count(new QLabel(this)), m_clear(new QPushButton(QStringLiteral("Clear"), this)),
      m_delete(new QPushButton(QStringLiteral("Delete"), this)), m_reveal(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("multiSelectionBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(shadowMargin + 18, shadowMargin, shadowMargin + 18, shadowMargin);
    layout->setSpacing(14);
    m_count->setFont(MeetingsStyle::font(12, QFont::DemiBold));
    for (auto* button : {m_clear, m_delete}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        FocusRingOverlay::attach(button, 6);
        button->setFont(MeetingsStyle::font(12, QFont::Medium));
    }
    layout->addWidget(m_count);
    layout->addWidget(divider(this));
    layout->addWidget(m_clear);
    layout->addWidget(divider(this));
    layout->addWidget(m_delete);
    // The widget is larger than the capsule it draws: 42 plus 20 on each side gives 82, and the
    // shadow is painted in that rim.
    setFixedHeight(capsuleHeight + 2 * shadowMargin);
    // Both callbacks must be set, because calling an empty std::function throws.
    connect(m_clear, &QPushButton::clicked, this, [onClear] { onClear(); });
    connect(m_delete, &QPushButton::clicked, this, [onDelete] { onDelete(); });

    m_reveal->setDuration(240);
    m_reveal->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_reveal, &QVariantAnimation::valueChanged, this, [this] {
        place();
        update();
    });
    connect(m_reveal, &QVariantAnimation::finished, this, [this] {
        // The signal also ends an opening run, so the flag decides whether the bar stays visible.
        if (!m_shown)
            hide();
    });
    restyle();
    PaletteRestyler::attach(this, [this] { restyle(); });
    // The parent is dereferenced here and in place, so the bar cannot be created without one.
    parent->installEventFilter(this);
    hide();
}

QString MultiSelectionBar::selectionCountText(int count) {
    return QStringLiteral("%1 selected").arg(count);
}

void MultiSelectionBar::setSelectionCount(int count) {
    m_count->setText(selectionCountText(count));
    const bool shown = count > 1;
    if (shown == m_shown) {
        // The visibility is unchanged, but the new text may have another width, so the bar is
        // sized and centred again.
        place();
        return;
    }
    m_shown = shown;
    // A run in progress is reversed from where it stands: if the bar is 0.4 revealed when the
    // selection shrinks, it fades from 0.4 and does not jump to 1. The value is read before stop,
    // while the state still says running.
    const double from = m_reveal->state() == QAbstractAnimation::Running ? m_reveal->currentValue().toDouble()
                                                                          : (shown ? 0.0 : 1.0);
    m_reveal->stop();
    m_reveal->setStartValue(from);
    m_reveal->setEndValue(shown ? 1.0 : 0.0);
    if (shown) {
        show();
        raise();
    }
    m_reveal->start();
}

void MultiSelectionBar::restyle() {
    setStyleSheet(QStringLiteral("QLabel { color: %1; } QFrame#divider { background: %2; }"
                                 "QPushButton { border: none; background: transparent; padding: 2px 4px; }")
                      .arg(Color::css(Color::primaryText()), Color::css(Color::inputBorder())));
    // The buttons' own sheets add only a colour; the border, background and padding still cascade
    // from the bar's sheet.
    m_clear->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(Color::secondaryText())));
    m_delete->setStyleSheet(
        QStringLiteral("color: %1;").arg(Color::css(Color::withOpacity(QColor(0xff, 0x3b, 0x30), 0.9))));
}

void MultiSelectionBar::place() {
    const QWidget* host = parentWidget();
    adjustSize();
    const double reveal = m_reveal->currentValue().isValid() ? m_reveal->currentValue().toDouble() : 1.0;
    // In a host 600 high, a full reveal gives 600 - 28 - 42 - 20 = 510. The capsule starts 20
    // lower, at 530, and ends at 572, leaving the 28 of padding. At reveal 0 the bar sits 24
    // lower, at 534, and rises from there.
    const int y = host->height() - bottomPadding - capsuleHeight - shadowMargin + int((1.0 - reveal) * riseDistance);
    move((host->width() - width()) / 2, y);
}

bool MultiSelectionBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The filter only observes, so the parent still handles its own resize.
    return false;
}

void MultiSelectionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double reveal = m_reveal->currentValue().isValid() ? m_reveal->currentValue().toDouble() : 1.0;
    painter.setOpacity(reveal);
    const QRectF capsule = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    const double radius = capsule.height() / 2;
    // A soft drop shadow: rings of fading black below the capsule.
    for (int ring = 12; ring >= 1; --ring) {
        QPainterPath shadow;
        // The largest ring reaches 12 + 8 = 20 below the capsule, which is exactly shadowMargin; a
        // wider ring or a larger offset would be cut off at the widget's edge. Adding the ring to
        // the radius keeps the ends round.
        shadow.addRoundedRect(capsule.adjusted(-ring, -ring + 8, ring, ring + 8), radius + ring, radius + ring);
        // The alpha grows inwards, from int(5 * 1 / 13) = 0 at ring 12 to int(5 * 12 / 13) = 4 at
        // ring 1. The rings overlap, so their faint fills add up towards the capsule.
        painter.fillPath(shadow, QColor(0, 0, 0, int(5 * (13 - ring) / 13.0)));
    }
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    // The capsule is filled after the shadow so that it covers the rings lying beneath it, and the
    // outlines come last, on top of both fills.
    painter.fillPath(shape, Color::withOpacity(Color::windowBackground(), 0.92));
    painter.fillPath(shape, Color::withOpacity(Color::controlBackground(), 0.42));
    painter.setPen(QPen(QColor(255, 255, 255, int(0.08 * 255)), 0.8));
    painter.drawPath(shape);
    painter.setPen(QPen(Color::withOpacity(Color::inputBorder(), 0.28), 1.0));
    painter.drawPath(shape);
}
