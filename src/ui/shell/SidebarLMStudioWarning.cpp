/*
 * Builds a warning card from an icon, a title, a message and a button. The message comes from
 * outside through setMessage(), and the label itself is where it is kept. Colours are applied in
 * one step, restyle(), which the constructor runs and also hands to PaletteRestyler. The button
 * writes the shared navigation state and then requests a settings pane.
 */
#include "SidebarLMStudioWarning.h"

#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/components/SymbolIcon.h"
#include "ui/navigation/NavigationState.h"
#include "ui/settings/SettingsPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

SidebarLMStudioWarning::SidebarLMStudioWarning(NavigationState& navigationState, UserDefaults& defaults,
                                               NotificationCenter& commandBus, QWidget* parent)
    : SidebarCard(parent), m_navigationState(navigationState), m_defaults(defaults), m_commandBus(commandBus), m_icon(new QLabel(this)), m_title(new QLabel(this)),
      m_message(new QLabel(this)), m_open(new QPushButton(tr("Open AI Settings"), this)) {
    setObjectName(QStringLiteral("SidebarLMStudioWarning"));
    m_icon->setFixedSize(14, 14);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(tr("LM Studio unavailable"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    // Left to itself QLabel guesses the format, and an issue containing tags would be drawn as
    // rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    QFont messageFont = m_message->font();
    messageFont.setPixelSize(12);
    m_message->setFont(messageFont);
    QFont buttonFont = m_open->font();
    buttonFont.setPixelSize(12);
    m_open->setFont(buttonFont);
    m_open->setCursor(Qt::PointingHandCursor);
    FocusRingOverlay::attach(m_open, 4);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(m_icon);
    heading->addWidget(m_title, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addLayout(heading);
    column->addWidget(m_message);
    column->addWidget(m_open, 0, Qt::AlignLeft);

    connect(m_open, &QPushButton::clicked, this, &SidebarLMStudioWarning::openAISettings);
    PaletteRestyler::attach(this, [this] { restyle(); });
    // The icon has no pixmap and the labels no colour until this first call.
    restyle();
}

void SidebarLMStudioWarning::setMessage(const QString& message) {
    m_message->setText(message);
}

QString SidebarLMStudioWarning::message() const {
    return m_message->text();
}

void SidebarLMStudioWarning::openAISettings() {
    // The tab is selected before the pane is requested, so whatever reacts to the request finds
    // Settings already chosen.
    m_navigationState.selectedSidebarItem = Sidebar::NavigationItem::settings;
    requestSettingsPane(SettingsPane::ai, m_defaults, m_commandBus);
}

void SidebarLMStudioWarning::restyle() {
    const QColor warning = Color::warning();
    m_icon->setPixmap(SymbolIcon::named(QStringLiteral("exclamationmark.triangle.fill"), warning).pixmap(14, 14));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(warning)));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(Color::secondaryText())));
    // The pressed background divides the colour's HSV value by 1.2, so a value of 240 drops to
    // 200.
    m_open->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 5px; padding: 3px 8px; }"
                                         "QPushButton:pressed { background: %2; }")
                              .arg(Color::css(warning), Color::css(warning.darker(120))));
    // The style sheets above reach only the child widgets. The outline is painted by the card
    // itself from borderColor(), so it needs its own repaint.
    update();
}

QColor SidebarLMStudioWarning::borderColor() const {
    return Color::withOpacity(Color::warning(), 0.3);
}
