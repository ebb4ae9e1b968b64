/*
 * Places a popup against its anchor, cuts it to a rounded box with an arrow, and reports when it
 * goes away. place() works out the side and the arrow's position; outline() turns these and the
 * current size into the one path that both the mask and the painting use. So a change of side,
 * arrow or size needs the mask set again. Keys, presses outside and the owner's close() all end in
 * hideEvent(), which sends closed().
 */
#include "TranscriptOverlayPopup.h"

#include "TranscriptOverlayView.h"

#include "ui/components/Color.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int arrowHalfWidth = 9;
constexpr int popupCornerRadius = 10;
// The popup keeps this far from the screen's edges, and the arrow from its corners.
constexpr int edgeMargin = 8;
} // namespace

TranscriptOverlayPopup::TranscriptOverlayPopup(TranscriptOverlayView* content, QWidget& anchor)
    : QWidget(&anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(&anchor), m_content(content) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, arrowHeight, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void TranscriptOverlayPopup::place() {
    if (!m_anchor)
        return;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QRect screen = m_anchor->screen() ? m_anchor->screen()->availableGeometry() : QRect();
    // The limit goes in first, since the content's size hint depends on it. The arrow's strip is
    // added by hand, whichever side the margin is on at the time.
    const auto sizeFor = [this](int mostHeight) {
        m_content->setHeightLimit(mostHeight);
        return QLayout::closestAcceptableSize(m_content, m_content->sizeHint()).grownBy(QMargins(0, arrowHeight, 0, 0));
    };
    // Asked without a limit, so a popup shortened by an earlier call can grow back.
    QSize size = sizeFor(QWIDGETSIZE_MAX);
    // Below the anchor only with room for all of it there; else above, as under
    // a bar at the bottom of the window, shorter when the room above is less.
    m_upward = screen.isValid() && anchor.bottom() + size.height() > screen.bottom() - edgeMargin;
    // With the screen's top at 0 and the anchor's at 300, the content may take 300 - 0 - 8 - 8 =
    // 284; with the arrow that is 292, which puts the popup's top at 8, right on the margin.
    if (m_upward && anchor.top() - size.height() < screen.top() + edgeMargin)
        size = sizeFor(anchor.top() - screen.top() - edgeMargin - arrowHeight);
    layout->setContentsMargins(0, m_upward ? 0 : arrowHeight, 0, m_upward ? arrowHeight : 0);
    int x = anchor.center().x() - size.width() / 2;
    const int leftmost = screen.left() + edgeMargin;
    // std::clamp needs an upper bound no lower than its lower one, hence the std::max: on too
    // narrow a screen the left margin wins.
    x = std::clamp(x, leftmost, std::max(leftmost, screen.right() - size.width() - edgeMargin));
    const int y = m_upward ? anchor.top() - size.height() : anchor.bottom() + 1;
    // Points at the anchor's centre even when the popup was pushed sideways, but stays 10 + 9 = 19
    // pixels from either side, clear of the rounded corners.
    m_arrowX = std::clamp(anchor.center().x() - x, popupCornerRadius + arrowHalfWidth,
                          size.width() - popupCornerRadius - arrowHalfWidth);
    setGeometry(QRect(QPoint(x, y), size));
    // Needed besides resizeEvent(), which does not run when only the side or the arrow has
    // changed.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    update();
}

QPainterPath TranscriptOverlayPopup::outline() const {
    const QRectF body = QRectF(rect()).adjusted(0.5, m_upward ? 0.5 : arrowHeight + 0.5, -0.5,
                                                m_upward ? -arrowHeight - 0.5 : -0.5);
    QPainterPath path;
    path.addRoundedRect(body, popupCornerRadius, popupCornerRadius);
    QPolygonF arrow;
    // One pixel inside the body, so the two shapes overlap and unite into one outline.
    const qreal base = m_upward ? body.bottom() - 1 : body.top() + 1;
    const qreal tip = m_upward ? height() - 0.5 : 0.5;
    arrow << QPointF(m_arrowX - arrowHalfWidth, base) << QPointF(m_arrowX, tip)
          << QPointF(m_arrowX + arrowHalfWidth, base);
    QPainterPath pointer;
    pointer.addPolygon(arrow);
    pointer.closeSubpath();
    return path.united(pointer);
}

void TranscriptOverlayPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline();
    painter.fillPath(shape, Color::controlBackground());
    painter.setPen(QPen(Color::divider(), 1));
    painter.drawPath(shape);
}

void TranscriptOverlayPopup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

void TranscriptOverlayPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit closed();
}

void TranscriptOverlayPopup::mousePressEvent(QMouseEvent* event) {
    // The press that closes the popup would otherwise reach the anchor and open it again.
    if (m_anchor && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size())
                        .contains(event->globalPosition().toPoint()))
        setAttribute(Qt::WA_NoMouseReplay);
    // The base class closes a popup window on a press outside it, so the attribute has to be set
    // before this call.
    QWidget::mousePressEvent(event);
}

void TranscriptOverlayPopup::keyPressEvent(QKeyEvent* event) {
    // The popup holds the keyboard, so the menu's Ctrl+T cannot reach the bar while it is open.
    if (event->matches(QKeySequence::Cancel) ||
        (event->key() == Qt::Key_T && event->modifiers() == Qt::ControlModifier)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
