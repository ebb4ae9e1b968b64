/*
 * Switches between a label that shows the title and a line edit that changes it, with the stack's
 * current widget as the only record of which mode is on. A left click on the label starts editing;
 * Return or the loss of focus ends it. The new title is not put into the label here: it goes out
 * through titleEdited, and the label changes when the owner calls setTitle.
 */
#include "MeetingTitleField.h"

#include "ScreenText.h"
#include "TitleText.h"
#include "store/Note.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/Color.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedLayout>

MeetingTitleField::MeetingTitleField(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_label(new TitleText(this)), m_field(new QLineEdit(this)) {
    // The screen's title reads as its heading, the field as what it asks for.
    AccessibleRole::set(*m_label, QAccessible::Heading);
    m_label->setFont(ScreenText::font(m_label->font(), 26, QFont::Bold));
    m_label->setCursor(Qt::IBeamCursor);
    m_label->installEventFilter(this);
    m_field->setFont(ScreenText::font(m_field->font(), 26, QFont::Bold));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Meeting Title"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->installEventFilter(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_label);
    m_stack->addWidget(m_field);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // textEdited fires for the user's typing only, so the setText in setTitle is not reported back
    // as an edit.
    connect(m_field, &QLineEdit::textEdited, this, &MeetingTitleField::titleEdited);
    connect(m_field, &QLineEdit::returnPressed, this, &MeetingTitleField::endEditing);
    restyle();
}

bool MeetingTitleField::isEditing() const {
    return m_stack->currentWidget() == m_field;
}

void MeetingTitleField::setTitle(const QString& title) {
    const QString shown = title.isEmpty() ? untitledMeetingTitle : title;
    m_label->setText(shown);
    // A long title is cut on screen; the whole of it is one hover or one question away.
    m_label->setToolTip(shown);
    m_label->setAccessibleName(shown);
    if (!isEditing() && m_field->text() != title)
        m_field->setText(title);
}

void MeetingTitleField::startEditing() {
    if (isEditing())
        return;
    // The field is shown before it is given the focus, since a hidden widget cannot take it at
    // once. With the mouse as the reason, QLineEdit does not select the whole text as it does on
    // Tab.
    m_stack->setCurrentWidget(m_field);
    m_field->setFocus(Qt::MouseFocusReason);
    emit editingStarted();
}

void MeetingTitleField::endEditing() {
    if (!isEditing())
        return;
    m_stack->setCurrentWidget(m_label);
    emit editingCommitted();
}

void MeetingTitleField::restyle() {
    QPalette colors = palette();
    // The label draws with WindowText, the field with Text and PlaceholderText. The transparent
    // Base lets the background through, so the field looks like the label it replaces.
    colors.setColor(QPalette::WindowText, Color::primaryText());
    colors.setColor(QPalette::Text, Color::primaryText());
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::PlaceholderText, Color::secondaryText());
    m_label->setPalette(colors);
    m_field->setPalette(colors);
}

bool MeetingTitleField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_label && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        startEditing();
        // The press is consumed here; other mouse buttons go on to the label.
        return true;
    }
    // The event is passed on after the commit, because the line edit needs its own focus-out
    // handling too.
    if (watched == m_field && event->type() == QEvent::FocusOut)
        endEditing();
    return QWidget::eventFilter(watched, event);
}
