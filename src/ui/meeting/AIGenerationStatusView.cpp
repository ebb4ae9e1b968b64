/*
 * Paints a status card by hand and animates it with two timers that run only between its show and
 * hide events. One timer advances the dot count, the other the badge's pulse; each just changes a
 * number and asks for a repaint, and paintEvent() works out the whole card from those numbers, the
 * two texts and the current size.
 */
#include "AIGenerationStatusView.h"

#include "ScreenText.h"
#include "TintedSymbol.h"
#include "ui/components/Color.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr int badgeSize = 32;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 12;
constexpr int statusSpacing = 14;
// At one step every 40 ms, 40 steps make a pulse of 1.6 s.
constexpr int pulseSteps = 40;

QColor accent(double opacity) {
    QColor color = Color::primaryAccent();
    color.setAlphaF(opacity);
    return color;
}

QFont titleFont(const QFont& font) {
    return ScreenText::font(font, 13, QFont::DemiBold);
}

QFont progressFont(const QFont& font) {
    return ScreenText::font(font, 12);
}
} // namespace

AIGenerationStatusView::AIGenerationStatusView(const QString& title, const QString& progress, QWidget* parent)
    : QWidget(parent), m_title(title), m_progress(progress) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_timer.setInterval(400);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AIGenerationStatusView::tick);
    m_pulseTimer.setInterval(40);
    connect(&m_pulseTimer, &QTimer::timeout, this, [this] {
        m_pulseStep = (m_pulseStep + 1) % pulseSteps;
        // A raised cosine: step 0 gives 0, step 10 gives 0.5, step 20 gives 1 and step 30 gives
        // 0.5 again, so the wrap from 39 to 0 shows no jump.
        m_pulse = 0.5 - 0.5 * std::cos(2 * M_PI * m_pulseStep / pulseSteps);
        update();
    });
}

void AIGenerationStatusView::setTexts(const QString& title, const QString& progress) {
    if (title == m_title && progress == m_progress)
        return;
    m_title = title;
    m_progress = progress;
    update();
}

QString AIGenerationStatusView::progressDisplayText(const QString& progress, int dotCount) {
    QString text = progress;
    // Both forms are removed wherever they stand, not just at the end: "Working..." with two dots
    // becomes "Working..", so the text's own dots never add to the moving ones.
    text.remove(QStringLiteral("..."));
    text.remove(QChar(0x2026));
    return text + QString(dotCount, QLatin1Char('.'));
}

void AIGenerationStatusView::tick() {
    m_dotCount = (m_dotCount + 1) % 4;
    update();
}

void AIGenerationStatusView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
    m_pulseTimer.start();
}

void AIGenerationStatusView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The dot count and the pulse step are kept, so a card shown again goes on from where it
    // stopped.
    m_timer.stop();
    m_pulseTimer.stop();
}

QSize AIGenerationStatusView::sizeHint() const {
    // The 3 is the gap between the two lines; paintEvent() uses the same number, and both must
    // change together.
    const int textHeight = QFontMetrics(titleFont(font())).height() + 3 + QFontMetrics(progressFont(font())).height();
    return {320, 2 * verticalPadding + std::max(badgeSize, textHeight)};
}

void AIGenerationStatusView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the 1 px outline falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    painter.fillPath(shape, accent(0.06));
    painter.setPen(QPen(accent(0.12), 1));
    painter.drawPath(shape);

    const QRectF badge(horizontalPadding, (height() - badgeSize) / 2.0, badgeSize, badgeSize);
    QLinearGradient badgeFill(badge.topLeft(), badge.bottomRight());
    badgeFill.setColorAt(0, accent(0.20));
    badgeFill.setColorAt(1, accent(0.05));
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeFill);
    painter.drawEllipse(badge);
    // The pulse: the sparkles fade between full and 45 %.
    painter.setOpacity(1.0 - 0.55 * m_pulse);
    const QPixmap sparkles = TintedSymbol::pixmap(QStringLiteral("sparkles"), Color::primaryAccent(), 14, devicePixelRatioF());
    // The target is in logical units and the source is the whole pixmap, so the symbol covers 14
    // by 14 at any pixel ratio.
    painter.drawPixmap(QRectF(badge.center() - QPointF(7, 7), QSizeF(14, 14)), sparkles, sparkles.rect());
    // Without this the texts below would fade along with the sparkles.
    painter.setOpacity(1.0);

    const QFont titleText = titleFont(font());
    const QFont progressText = progressFont(font());
    const int titleHeight = QFontMetrics(titleText).height();
    const int progressHeight = QFontMetrics(progressText).height();
    // 16 + 32 + 14 puts the text at x = 62; a card 320 wide then leaves 320 - 62 - 16 = 242 for
    // it.
    const int textLeft = int(badge.right()) + statusSpacing;
    const int textTop = (height() - (titleHeight + 3 + progressHeight)) / 2;
    const int textWidth = width() - textLeft - horizontalPadding;
    painter.setFont(titleText);
    painter.setPen(Color::primaryText());
    painter.drawText(QRect(textLeft, textTop, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleText).elidedText(m_title, Qt::ElideRight, textWidth));
    painter.setFont(progressText);
    painter.setPen(Color::secondaryText());
    // The dots are added before eliding, so in a narrow card they are cut off with the end of the
    // text.
    const QString progress = progressDisplayText(m_progress, m_dotCount);
    painter.drawText(QRect(textLeft, textTop + titleHeight + 3, textWidth, progressHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(progressText).elidedText(progress, Qt::ElideRight, textWidth));
}
