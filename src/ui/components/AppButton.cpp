/*
 * Draws a push button entirely by itself, without the platform style. Type and disabled look
 * choose the colours, while size chooses font and padding; sizeHint and paintEvent take both from
 * the same helpers, so the measured space fits what is painted. Changes of size or width go
 * through restyle, which also informs the layout, whereas colour changes only repaint. Press and
 * release drive an animation whose progress the painting turns into fading and shrinking.
 */
#include "AppButton.h"

#include "ButtonReturnKey.h"
#include "Color.h"
#include "FocusRing.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int cornerRadius = 8;
constexpr int iconSpacing = 6;
} // namespace

AppButton::AppButton(const QString& text, ButtonType type, ButtonSize size, QWidget* parent)
    : QPushButton(text, parent), m_type(type), m_size(size), m_pressAnimation(new QVariantAnimation(this)) {
    // Tab reaches it; a click leaves the focus where the user was typing.
    setFocusPolicy(Qt::TabFocus);
    // Return in a dialog's text field must not press a button that merely had the focus.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_pressAnimation->setDuration(100);
    m_pressAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // The animation only stores its value and asks for a repaint; paintEvent turns it into opacity
    // and scale.
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressProgress = value.toDouble();
        update();
    });
    connect(this, &QPushButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QPushButton::released, this, [this] { animatePress(false); });
    restyle();
}

// Type affects colours alone, and the outline's border is drawn inside the same rectangle, so the
// layout need not hear of it.
void AppButton::setType(ButtonType type) {
    m_type = type;
    update();
}

void AppButton::setSize(ButtonSize size) {
    m_size = size;
    restyle();
}

void AppButton::setFullWidth(bool fullWidth) {
    m_isFullWidth = fullWidth;
    restyle();
}

void AppButton::setDisabledLook(bool disabled) {
    m_isDisabled = disabled;
    update();
}

// Sizes are in pixels, not points, so they do not change with the screen's font resolution.
QFont AppButton::fontFor(ButtonSize size) {
    QFont font;
    switch (size) {
    case ButtonSize::small:
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        break;
    case ButtonSize::medium:
        font.setPixelSize(14);
        font.setWeight(QFont::Bold);
        break;
    case ButtonSize::large:
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        break;
    }
    return font;
}

// The width is the padding at the left and again at the right, the height that above and again
// below.
QSize AppButton::paddingFor(ButtonSize size) {
    switch (size) {
    case ButtonSize::small:
        return {12, 6};
    case ButtonSize::medium:
        return {20, 10};
    case ButtonSize::large:
        return {28, 14};
    }
    return {};
}

AppButton::Colors AppButton::colors() const {
    // The disabled look overrides the type's colours. An outline button still reports a border
    // width of 1, but its border is transparent, so paintEvent skips it.
    if (m_isDisabled)
        return {Color::disabledBackground(), Color::secondaryText(), Qt::transparent,
                m_type == ButtonType::outline ? 1 : 0};
    switch (m_type) {
    case ButtonType::primary:
        return {Color::primaryAccent(), Qt::white, Qt::transparent, 0};
    case ButtonType::secondary:
        return {Color::secondaryAccent(), Qt::white, Qt::transparent, 0};
    case ButtonType::destructive:
        return {Color::error(), Qt::white, Qt::transparent, 0};
    case ButtonType::outline:
        return {Qt::transparent, Color::primaryAccent(), Color::primaryAccent(), 1};
    case ButtonType::ghost:
        return {Qt::transparent, Color::primaryText(), Qt::transparent, 0};
    }
    return {};
}

// updateGeometry makes the layout ask for sizeHint again; without it a button with a new size
// would keep its old rectangle.
void AppButton::restyle() {
    QPushButton::setFont(fontFor(m_size));
    setSizePolicy(m_isFullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

// For a medium label 60 wide and 17 high this gives 60 + 2 * 20 = 100 by 17 + 2 * 10 = 37. A 16
// pixel icon adds 16 + 6 to the width, making 122; without a label there is no gap to add.
QSize AppButton::sizeHint() const {
    const QFontMetrics metrics(fontFor(m_size));
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (!icon().isNull()) {
        width += iconSize().width() + (text().isEmpty() ? 0 : iconSpacing);
        height = std::max(height, iconSize().height());
    }
    const QSize pad = paddingFor(m_size);
    return {width + 2 * pad.width(), height + 2 * pad.height()};
}

// Keeps a layout from squeezing the button until its label is cut.
QSize AppButton::minimumSizeHint() const {
    return sizeHint();
}

// Starts from the progress reached so far, so a release at 0.4 runs from 0.4 back to 0 instead of
// jumping to 1 first. The duration stays 100 ms even for such a shorter way.
void AppButton::animatePress(bool pressed) {
    m_pressAnimation->stop();
    m_pressAnimation->setStartValue(m_pressProgress);
    m_pressAnimation->setEndValue(pressed ? 1.0 : 0.0);
    m_pressAnimation->start();
}

// The Return key helper sees each event first, and what it handles does not reach QPushButton.
bool AppButton::event(QEvent* event) {
    return ButtonReturnKey::handle(*this, event) || QPushButton::event(event);
}

void AppButton::paintEvent(QPaintEvent*) {
    const Colors palette = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0 - 0.2 * m_pressProgress);
    const QPointF centre = QRectF(rect()).center();
    const double scale = 1.0 - 0.02 * m_pressProgress;
    // Moving the centre to the origin and back makes the button shrink evenly: at full press a
    // width of 100 becomes 98, one pixel less on each side.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    const auto outline = [this](qreal inset) {
        QPainterPath path;
        // The half pixel puts a one pixel pen on pixel centres, so the straight edges stay sharp.
        // Taking the inset off the radius as well keeps an inner outline parallel to the outer one
        // at the corners.
        const qreal edge = 0.5 + inset;
        path.addRoundedRect(QRectF(rect()).adjusted(edge, edge, -edge, -edge), cornerRadius - inset,
                            cornerRadius - inset);
        return path;
    };
    painter.fillPath(outline(0), palette.fill);
    if (palette.borderWidth > 0 && palette.border.alpha() > 0) {
        QPen pen(palette.border, palette.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        // With the focus, the outline steps inside the ring, which would
        // otherwise only thicken it by a pixel.
        painter.drawPath(outline(hasFocus() ? std::ceil(FocusRing::width) : 0));
    }

    const QFontMetrics metrics(fontFor(m_size));
    const int textWidth = metrics.horizontalAdvance(text());
    const bool hasIcon = !icon().isNull();
    const int iconWidth = hasIcon ? iconSize().width() + (text().isEmpty() ? 0 : iconSpacing) : 0;
    // Icon and label are centred as one group. In a width of 122 with a 60 pixel label and a 16
    // pixel icon, x is (122 - 60 - 22) / 2 = 20, and the label starts at 42.
    int x = (width() - textWidth - iconWidth) / 2;
    if (hasIcon) {
        const QRect iconRect(x, (height() - iconSize().height()) / 2, iconSize().width(), iconSize().height());
        QPixmap shape = icon().pixmap(iconSize(), devicePixelRatioF());
        QPainter tint(&shape);
        // SourceIn keeps the icon's transparency and replaces its colours, so the icon serves as a
        // stencil in the label's colour and follows type and disabled look. Icons of several
        // colours come out in one.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(), palette.text);
        // The inner painter must let go of the pixmap before the pixmap is drawn.
        tint.end();
        painter.drawPixmap(iconRect, shape);
        x += iconWidth;
    }
    painter.setFont(fontFor(m_size));
    painter.setPen(palette.text);
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // The ring comes last, on top of fill and label, and with the painter still scaled, so it
    // shrinks together with a pressed button.
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), cornerRadius);
}
