/*
 * Each setter stores its value and then calls apply(), which derives the text, the spinner and the
 * enabled state together from the stored fields. The setters can therefore come in any order, and
 * a title set while busy appears once the check ends.
 */
#include "CheckButton.h"

#include "ui/components/ActivitySpinner.h"

CheckButton::CheckButton(int labelWidth, QWidget* parent)
    : FocusKeepingButton(QString(), ButtonType::primary, ButtonSize::medium, parent), m_spinner(new ActivitySpinner(14, this)),
      m_labelWidth(labelWidth) {
    m_spinner->hide();
    setTitle(QString());
}

// The label keeps its width whatever it shows, unless a title needs more room.
void CheckButton::setTitle(const QString& title) {
    m_title = title;
    // The 16 joins the text before the comparison: with a label width of 100, a 90-wide title
    // needs 106 and widens the button.
    const int needed = QFontMetrics(fontFor(ButtonSize::medium)).horizontalAdvance(title) + 16;
    setFixedWidth(qMax(m_labelWidth, needed) + 2 * paddingFor(ButtonSize::medium).width());
    apply();
}

void CheckButton::setBusy(bool busy) {
    m_busy = busy;
    apply();
}

void CheckButton::setAvailable(bool available) {
    m_available = available;
    apply();
}

void CheckButton::apply() {
    setText(m_busy ? QString() : m_title);
    m_spinner->setVisible(m_busy);
    const bool enabled = m_available && !m_busy;
    setEnabled(enabled);
    setDisabledLook(!enabled);
}

void CheckButton::resizeEvent(QResizeEvent* event) {
    AppButton::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}
