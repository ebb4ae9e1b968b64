/*
 * Shows a success or error outcome as a tinted symbol beside a text label. setResult stores the
 * outcome, then restyle derives the symbol and colour from m_isSuccess, and elide derives the
 * label's text from m_message. The full message stays in m_message, so every resize can cut it
 * afresh instead of shortening text that was already cut.
 */
#include "SettingsResultView.h"

#include "SettingsStyle.h"

#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"

#include <QHBoxLayout>
#include <QLabel>

// Empty text gives an empty string, which Qt shows as no tooltip; wrapping it in the paragraph
// would make a tooltip with nothing in it.
QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return {};
    // A tooltip that looks like markup is rendered as markup; escaped text in a
    // paragraph that keeps white space shows exactly as written.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

SettingsResultView::SettingsResultView(QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_text(SettingsStyle::plainLabel(QString(), this, false)) {
    m_symbol->setFixedSize(16, 16);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With Ignored, the label takes the width the layout gives it. Otherwise the text would ask
    // for its own width, and elide both reads that width and changes the text.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
    PaletteRestyler::attach(this, [this] { restyle(); });
    // Until the first setResult, m_isSuccess is false, so the symbol is the error one and the text
    // is empty.
    restyle();
}

// The members are set first because restyle and elide read them.
void SettingsResultView::setResult(bool isSuccess, const QString& message) {
    m_isSuccess = isSuccess;
    m_message = message;
    m_text->setToolTip(plainToolTip(message));
    restyle();
    elide();
}

// The label gets a Preferred width again, since it no longer has to be cut to fit, and the symbol
// moves to the top to stay beside the first line. Nothing here switches back to one line.
void SettingsResultView::setWrapped() {
    m_wrapped = true;
    m_text->setWordWrap(true);
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout()->setAlignment(m_symbol, Qt::AlignTop);
    layout()->setAlignment(m_text, Qt::AlignTop);
    elide();
}

QString SettingsResultView::shownText() const {
    return m_text->text();
}

// The width is 64: 16 for the symbol, 8 for the layout's spacing and 40 left for text, however
// long the message is.
QSize SettingsResultView::minimumSizeHint() const {
    return {m_symbol->width() + 8 + 40, qMax(m_symbol->height(), m_text->sizeHint().height())};
}

void SettingsResultView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt lets the layout handle a resize before the widget does, so m_text already has its new
    // width here.
    elide();
}

void SettingsResultView::restyle() {
    const QColor color = m_isSuccess ? Color::success() : Color::error();
    const QString name = m_isSuccess ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill");
    m_symbol->setPixmap(SettingsStyle::symbol(name, 16, color, this));
    SettingsStyle::setTextColor(m_text, color);
}

void SettingsResultView::elide() {
    // One line: the line breaks of an error page would otherwise take the pane.
    const QString line = m_message.simplified();
    if (m_wrapped) {
        m_text->setText(line);
        return;
    }
    const int width = qMax(0, m_text->width());
    m_text->setText(m_text->fontMetrics().elidedText(line, Qt::ElideRight, width));
}
