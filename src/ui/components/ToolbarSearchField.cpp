#include "ToolbarSearchField.h"

#include "Color.h"
#include "FocusRingOverlay.h"
#include "PaletteRestyler.h"
#include "SymbolIcon.h"

#include <QAction>
#include <QKeyEvent>
#include <QTimer>

ToolbarSearchField::ToolbarSearchField(const QString& placeholder, QWidget* parent)
    : QLineEdit(parent), m_clear(new QAction(this)) {
    setPlaceholderText(placeholder);
    // Without a label beside it, the field reads as what its placeholder asks for.
    setAccessibleName(placeholder);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The style sheet's outline has no ring of its own; the field shows where
    // the keyboard is as every other control does.
    new FocusRingOverlay(this, 6);
    // The field shows each action as a button: the search symbol's reads as
    // "Search", without the tooltip its action's text would bring; the clear
    // button's as its action's text, which it does not show.
    const QAction* symbol = addAction(SymbolIcon::named(QStringLiteral("magnifyingglass"), Color::secondaryText()),
                                      QLineEdit::LeadingPosition);
    for (QObject* shown : symbol->associatedObjects())
        if (auto* button = qobject_cast<QWidget*>(shown); button && button != this)
            button->setAccessibleName(QStringLiteral("Search"));
    // Clearing with the button ends the search, as Escape does.
    m_clear->setText(QStringLiteral("Clear"));
    m_clear->setToolTip(m_clear->text());
    addAction(m_clear, QLineEdit::TrailingPosition);
    connect(m_clear, &QAction::triggered, this, [this] {
        setText(QString());
        emit submitted();
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    connect(this, &QLineEdit::returnPressed, this, &ToolbarSearchField::submitted);
    PaletteRestyler::attach(this, [this] { restyle(); });
    m_clear->setVisible(false);
    restyle();
}

void ToolbarSearchField::restyle() {
    m_clear->setIcon(SymbolIcon::named(QStringLiteral("xmark.circle.fill"), Color::secondaryText()));
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                                 " padding: 3px 4px; }")
                      .arg(Color::css(Color::inputBackground()), Color::css(Color::primaryText()),
                           Color::css(Color::inputBorder())));
}

void ToolbarSearchField::updateText(const QString& text) {
    if (this->text() != text)
        setText(text);
}

void ToolbarSearchField::requestFocus() {
    QTimer::singleShot(0, this, [this] {
        if (window() && !hasFocus())
            setFocus(Qt::OtherFocusReason);
        selectAll();
        setEditing(true);
    });
}

void ToolbarSearchField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        if (!text().isEmpty()) {
            setText(QString());
            emit submitted();
        } else {
            clearFocus();
            emit escapedWhenEmpty();
        }
        return;
    case Qt::Key_Down:
        // With a modifier it is another command than moving down: the line edit's.
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        clearFocus();
        emit movedDown();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void ToolbarSearchField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    setEditing(true);
}

void ToolbarSearchField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window or a popup taking the keyboard for a while does not end editing.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        setEditing(false);
}

void ToolbarSearchField::setEditing(bool editing) {
    if (m_isEditing == editing)
        return;
    m_isEditing = editing;
    emit editingChanged(editing);
}
