/*
 * Stacks a placeholder page and a text view, with a copy button floating over them. showTranscript
 * picks the page and whether the button shows, restyle renders icons and colours anew, and
 * resizeEvent keeps the button in its corner. A click is only passed on as copyRequested, so the
 * copying is left to whoever connects to it.
 */
#include "TranscriptBox.h"

#include "ScreenText.h"
#include "TintedSymbol.h"
#include "TranscriptTextView.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"

#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

// Members are built in the order of their declaration, so m_placeholder exists before the three
// labels that take it as their parent.
TranscriptBox::TranscriptBox(QWidget* parent)
    : RoundedPanel(0.4, 0.15, parent), m_stack(new QStackedLayout), m_placeholder(new QWidget(this)),
      m_placeholderIcon(new QLabel(m_placeholder)),
      m_placeholderTitle(ScreenText::label(QStringLiteral("No transcript"), 17, QFont::Bold, m_placeholder)),
      m_placeholderDescription(
          ScreenText::label(QStringLiteral("No transcript saved for this meeting"), 13, QFont::Normal,
                            m_placeholder)),
      m_text(new TranscriptTextView(this)), m_copy(new QToolButton(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    // The stack was created without a parent; adding it here gives it to the outer layout, which
    // then owns it.
    outer->addLayout(m_stack);

    auto* placeholder = new QVBoxLayout(m_placeholder);
    // Equal stretches above and below keep the icon and both texts centred vertically.
    placeholder->addStretch();
    for (auto* label : {m_placeholderIcon, m_placeholderTitle, m_placeholderDescription})
        label->setAlignment(Qt::AlignCenter);
    placeholder->addWidget(m_placeholderIcon);
    placeholder->addSpacing(6);
    placeholder->addWidget(m_placeholderTitle);
    placeholder->addWidget(m_placeholderDescription);
    placeholder->addStretch();
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_text);

    m_copy->setToolTip(QStringLiteral("Copy transcript"));
    m_copy->setAccessibleName(QStringLiteral("Copy transcript"));
    m_copy->setCursor(Qt::PointingHandCursor);
    m_copy->setAutoRaise(true);
    FocusRingOverlay::attach(m_copy, 4);
    m_copy->setIconSize(QSize(12, 12));
    m_copy->setFixedSize(28, 28);
    connect(m_copy, &QToolButton::clicked, this, &TranscriptBox::copyRequested);
    // Icons and text colours are set nowhere else, so the constructor has to run this once.
    restyle();
}

void TranscriptBox::showTranscript(bool hasTranscript, const QList<TranscriptEntry>& entries,
                                   const QString& plainTranscript) {
    m_copy->setVisible(hasTranscript);
    if (!hasTranscript) {
        // The text view is not cleared and keeps its former content behind the placeholder until
        // the next transcript replaces it.
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }
    if (!entries.isEmpty())
        m_text->showEntries(entries);
    else
        m_text->showPlainText(plainTranscript);
    m_stack->setCurrentWidget(m_text);
    // QStackedLayout raises the page it makes current, and the button is a sibling of that page,
    // so without this the text would cover it.
    m_copy->raise();
}

void TranscriptBox::restyle() {
    // The symbol pixmaps have their colour and pixel ratio baked in, so a change of either shows
    // only after another restyle.
    const qreal ratio = devicePixelRatioF();
    m_placeholderIcon->setPixmap(TintedSymbol::pixmap(QStringLiteral("captions.bubble"), Color::secondaryText(), 44, ratio));
    ScreenText::setColor(*m_placeholderTitle, Color::primaryText());
    ScreenText::setColor(*m_placeholderDescription, Color::secondaryText());
    styleCopyButton();
    m_text->restyle();
    update();
}

void TranscriptBox::styleCopyButton() {
    QColor material = Color::windowBackground();
    material.setAlphaF(0.7);
    m_copy->setIcon(QIcon(TintedSymbol::pixmap(QStringLiteral("doc.on.doc"), Color::secondaryText(), 12,
                                               devicePixelRatioF())));
    m_copy->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }"
                                         "QToolButton:hover { background: %2; }")
                              .arg(Color::css(material), Color::css(Color::controlBackground())));
}

void TranscriptBox::resizeEvent(QResizeEvent* event) {
    RoundedPanel::resizeEvent(event);
    placeCopyButton();
}

void TranscriptBox::placeCopyButton() {
    // The button lies in no layout and is placed by hand: in a box 400 wide, the 28 pixel button
    // starts at x = 362.
    m_copy->move(width() - m_copy->width() - 10, 10);
    m_copy->raise();
}
