/*
 * A clickable row whose look is driven by two flags, granted and requesting. setState stores both
 * and calls restyle, which shows one of three trailing widgets, recolours the symbol and enables
 * or disables the button. A click runs the callback given at construction, and the row changes
 * only when its owner calls setState again. The card, its border and the focus ring are painted
 * here, since QAbstractButton draws nothing itself.
 */
#include "PermissionItem.h"

#include "OnboardingStyle.h"
#include "SymbolLabel.h"

#include "ui/components/ButtonReturnKey.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRing.h"
#include "ui/components/ActivitySpinner.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// symbolFirst decides both the order and the gap: 4 between a leading symbol and its text, 6
// before a trailing one. The parent owns the returned holder.
QWidget* trailingLabel(const QString& text, const QString& symbol, bool symbolFirst, int symbolSize,
                       OnboardingStyle::ColorSource color, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(symbolFirst ? 4 : 6);
    auto* symbolLabel = new SymbolLabel(symbol, symbolSize, color, holder);
    auto* textLabel = OnboardingStyle::label(text, 12, QFont::Bold, holder, color);
    if (symbolFirst)
        row->addWidget(symbolLabel);
    row->addWidget(textLabel);
    if (!symbolFirst)
        row->addWidget(symbolLabel);
    return holder;
}

} // namespace

PermissionItem::PermissionItem(const QString& icon, const QString& title, const QString& description,
                               std::function<void()> onRequest, QWidget* parent)
    : FocusKeepingButton(parent), m_opacity(new QGraphicsOpacityEffect(this)), m_onRequest(std::move(onRequest)) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the row, but a mouse click does not move the keyboard to it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);

    auto* symbolFrame = new QWidget(this);
    symbolFrame->setFixedSize(30, 30);
    auto* frame = new QVBoxLayout(symbolFrame);
    frame->setContentsMargins(0, 0, 0, 0);
    m_symbol = new SymbolLabel(icon, 18, &Color::primaryAccent, symbolFrame);
    frame->addWidget(m_symbol, 0, Qt::AlignCenter);
    row->addWidget(symbolFrame);

    row->addLayout(OnboardingStyle::titleAndDescription(title, description, 12, this), 1);
    row->addSpacing(12);

    m_spinner = new ActivitySpinner(14, this);
    m_granted = trailingLabel(QStringLiteral("Granted"), QStringLiteral("checkmark.circle.fill"), true, 12,
                              &Color::success, this);
    m_allow = trailingLabel(QStringLiteral("Allow"), QStringLiteral("chevron.right"), false, 10,
                            &Color::primaryAccent, this);
    // All three sit in the layout at once; the hidden ones take no room, so the text column gets
    // the rest.
    for (QWidget* trailing : {static_cast<QWidget*>(m_spinner), m_granted, m_allow})
        row->addWidget(trailing, 0, Qt::AlignVCenter);

    setGraphicsEffect(m_opacity);
    // The flags are tested as well as the enabled state, and an empty callback is skipped because
    // calling one would throw.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_isGranted && !m_isRequesting && m_onRequest)
            m_onRequest();
    });
    restyle();
}

void PermissionItem::setState(bool isGranted, bool isRequesting) {
    m_isGranted = isGranted;
    m_isRequesting = isRequesting;
    restyle();
}

// Requesting wins over granted, in the same order as restyle: with both flags set this gives
// "Requesting" and only the spinner shows.
QString PermissionItem::trailingState() const {
    if (m_isRequesting)
        return QStringLiteral("Requesting");
    return m_isGranted ? QStringLiteral("Granted") : QStringLiteral("Allow");
}

void PermissionItem::restyle() {
    m_spinner->setVisible(m_isRequesting);
    m_granted->setVisible(!m_isRequesting && m_isGranted);
    m_allow->setVisible(!m_isRequesting && !m_isGranted);
    // Handing the symbol its own name back changes only its colour.
    m_symbol->setSymbol(m_symbol->symbol(), m_isGranted ? &Color::success : &Color::primaryAccent);
    const bool settled = m_isGranted || m_isRequesting;
    setEnabled(!settled);
    m_opacity->setOpacity(settled ? 0.9 : 1.0);
    // The border colour depends on m_isGranted and is drawn in paintEvent, so a repaint is asked
    // for here.
    update();
}

void PermissionItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-wide border inside the widget: a row 300 wide is outlined
    // from 0.5 to 299.5.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, Color::cardBackground());
    painter.setPen(QPen(m_isGranted ? Color::withOpacity(Color::success(), 0.45)
                                    : Color::withOpacity(Color::primaryAccent(), 0.35),
                        1));
    painter.drawPath(path);
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), 10);
}

bool PermissionItem::event(QEvent* event) {
    return ButtonReturnKey::handle(*this, event) || FocusKeepingButton::event(event);
}
