/*
 * Draws one sidebar entry: symbol, title and subtitle over a background that depends on the
 * checked, hover and focus states. A change of checked state goes through restyle(), which sets
 * the symbol's colour and the title's weight. Hover only moves m_hoverLevel by animation, and each
 * step repaints. The button never unchecks itself on a click, so its owner has to clear the other
 * entries.
 */
#include "SettingsPaneSidebarButton.h"

#include "SettingsStyle.h"

#include "ui/components/ButtonReturnKey.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRing.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/PaletteRestyler.h"

#include <QHBoxLayout>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int cornerRadius = 10;

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 with a factor of 0.7 ends
// at 0.35.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}
} // namespace

SettingsPaneSidebarButton::SettingsPaneSidebarButton(SettingsPane pane, QWidget* parent)
    : QAbstractButton(parent), m_pane(pane), m_symbol(new QLabel(this)),
      m_title(SettingsStyle::plainLabel(SettingsPanes::title(pane), this, false)),
      m_subtitle(SettingsStyle::plainLabel(SettingsPanes::subtitle(pane), this)),
      m_hoverFade(new QVariantAnimation(this)) {
    setCheckable(true);
    AccessibleRole::set(*this, QAccessible::PageTab);
    // The button can be reached with Tab, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // The subtitle wraps: the height follows the width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(SettingsPanes::title(pane));
    setAccessibleDescription(SettingsPanes::subtitle(pane));
    // The labels cover much of the button; letting mouse events through makes presses on them
    // reach the button.
    for (auto* label : {m_symbol, m_title, m_subtitle})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_symbol->setFixedSize(18, 18);
    m_symbol->setAlignment(Qt::AlignCenter);
    auto* symbolColumn = new QVBoxLayout;
    symbolColumn->setContentsMargins(0, 1, 0, 0);
    symbolColumn->addWidget(m_symbol);
    // Keeps the symbol at the top, beside the title, when a wrapped subtitle makes the entry
    // taller.
    symbolColumn->addStretch(1);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 11, 14, 11);
    layout->setSpacing(10);
    layout->addLayout(symbolColumn);
    layout->addLayout(texts, 1);

    m_hoverFade->setDuration(160);
    m_hoverFade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverLevel = value.toReal();
        update();
    });
    PaletteRestyler::attach(this, [this] { restyle(); });
    restyle();
}

// Pixmap, fonts and text colours are set values that do not follow the state by themselves, so
// this has to run after each change of the checked state or the palette.
void SettingsPaneSidebarButton::restyle() {
    const bool selected = isChecked();
    m_symbol->setPixmap(SettingsStyle::symbol(SettingsPanes::systemImage(m_pane), 14,
                                              selected ? Color::primaryAccent() : Color::secondaryText(), this));
    m_title->setFont(SettingsStyle::font(this, 14, selected ? QFont::Bold : QFont::Normal));
    m_subtitle->setFont(SettingsStyle::font(this, 12));
    SettingsStyle::setTextColor(m_title, Color::primaryText());
    SettingsStyle::setTextColor(m_subtitle, Color::secondaryText());
    update();
}

void SettingsPaneSidebarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the 1 wide outline fully on the edge pixels: in a button 216 wide
    // it runs from 0.5 to 215.5 and covers pixels 0 and 215.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (isChecked()) {
        painter.fillPath(shape, Color::controlBackground());
        painter.setPen(QPen(withAlpha(Color::divider(), 0.7), 1));
        painter.drawPath(shape);
    } else if (m_hoverLevel > 0) {
        // Only an unchecked entry shows hover. Halfway through the fade the factor is 0.45 * 0.5 =
        // 0.225.
        painter.fillPath(shape, withAlpha(Color::controlBackground(), 0.45 * m_hoverLevel));
    }
    if (hasFocus() && m_keyboardFocus)
        FocusRing::paint(painter, QRectF(rect()), cornerRadius);
}

void SettingsPaneSidebarButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // The ring shows where the keyboard is, not where the window put the focus.
    const auto reason = event->reason();
    // Focus given for another reason, such as window activation, clears the flag again, so the
    // ring disappears even if Tab had set it earlier.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    update();
}

void SettingsPaneSidebarButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void SettingsPaneSidebarButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

// Qt calls this when code calls setChecked(), which is how the sidebar's selection reaches the
// look of the button.
void SettingsPaneSidebarButton::checkStateSet() {
    QAbstractButton::checkStateSet();
    restyle();
}

void SettingsPaneSidebarButton::nextCheckState() {
    // A click selects; only another pane's selection clears it.
    setChecked(true);
    // Qt does not call checkStateSet() for a setChecked() made inside nextCheckState(), so a click
    // has to restyle here.
    restyle();
}

void SettingsPaneSidebarButton::setHovered(bool hovered) {
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    m_hoverFade->stop();
    // Starts from the level reached so far, so leaving at 0.4 fades from 0.4 to 0 without a jump
    // to full strength.
    m_hoverFade->setStartValue(m_hoverLevel);
    m_hoverFade->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverFade->start();
}

bool SettingsPaneSidebarButton::event(QEvent* event) {
    // An event that ButtonReturnKey reports as handled does not reach QAbstractButton.
    return ButtonReturnKey::handle(*this, event) || QAbstractButton::event(event);
}
