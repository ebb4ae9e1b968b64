/*
 * Paints the capsule, its wand and its title by hand, and keeps one child widget, the spinner,
 * which takes the wand's place while busy. setLook() brings in the whole state: it updates the
 * text, shows or hides the spinner, enables the button and asks for a repaint. The fixed size
 * policy makes sizeHint() decide the width, so a new title has to reach the layout.
 */
#include "GenerateNotesButton.h"

#include "FloatingBarState.h"
#include "ScreenText.h"
#include "StatusIndicator.h"
#include "TintedSymbol.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int capsuleHeight = 34;
constexpr int padding = 14;
constexpr int wandSize = 14;
constexpr int buttonSpacing = 8;
} // namespace

GenerateNotesButton::GenerateNotesButton(QWidget* parent)
    : QAbstractButton(parent), m_spinner(new StatusIndicator(wandSize, this)) {
    setFont(ScreenText::font(font(), 13, QFont::DemiBold));
    setFixedHeight(capsuleHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click leaves the focus in the notes.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // Set busy once here; setLook() afterwards only shows or hides it.
    m_spinner->setBusy(true);
    // Lets a click on the spinner through to the button beneath it.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Gives (14, 10), the spot where paintEvent() draws the wand, so the two swap without a shift.
    m_spinner->move(padding, (capsuleHeight - wandSize) / 2);
    m_spinner->hide();
}

void GenerateNotesButton::setLook(const QString& title, const QString& help, bool busy, bool available) {
    if (title != text()) {
        setText(title);
        setAccessibleName(title);
        // The width follows the title, and without this call the layout would keep the old one and
        // could cut a longer title off.
        updateGeometry();
    }
    setToolTip(help);
    setAccessibleDescription(help);
    m_busy = busy;
    m_spinner->setVisible(busy);
    m_available = available;
    setEnabled(available);
    update();
}

QColor GenerateNotesButton::wandColor() const {
    return m_available ? Color::primaryAccent() : FloatingBarState::systemOrange();
}

QSize GenerateNotesButton::sizeHint() const {
    // Comes to 14 + 14 + 14 + 8 = 50 plus the title's width; paintEvent() takes the same 50 off
    // again, leaving the title exactly its own width.
    return {2 * padding + wandSize + buttonSpacing + fontMetrics().horizontalAdvance(text()), capsuleHeight};
}

void GenerateNotesButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the outline's width of 1, so that the stroke, centred on the path, is not cut
    // off at the widget's edge.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    if (m_available) {
        // A press drops the hover tint, so the capsule falls back to its resting fill while held
        // down.
        painter.fillPath(shape, FloatingBarState::controlFill(underMouse() && !isDown()));
    } else {
        painter.fillPath(shape, Color::withOpacity(FloatingBarState::systemOrange(), 0.12));
        painter.setPen(QPen(Color::withOpacity(FloatingBarState::systemOrange(), 0.20), 1));
        painter.drawPath(shape);
    }
    // Drawn here rather than by child widgets, which a locked capsule would grey out.
    if (!m_busy) {
        const QPixmap wand = TintedSymbol::pixmap(QStringLiteral("wand.and.stars"), wandColor(), wandSize,
                                                  devicePixelRatioF());
        painter.drawPixmap(QRect(padding, (height() - wandSize) / 2, wandSize, wandSize), wand);
    }
    // The title starts at 36 whether wand or spinner shows, so it does not jump when the busy
    // state changes.
    const int textLeft = padding + wandSize + buttonSpacing;
    painter.setPen(Color::primaryText());
    painter.drawText(QRect(textLeft, 0, width() - textLeft - padding, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), height() / 2.0);
}
