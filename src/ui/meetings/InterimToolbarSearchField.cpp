/*
 * A line edit that reports to its owner through three optional callbacks and a signal.
 * keyPressEvent handles Return, Enter, Escape and Down when no modifier is held and leaves the
 * other keys to QLineEdit. Focus changes emit activeChanged, so when giveUpFocus takes the focus
 * away, the signal comes before onEscapeWhenEmpty or onMoveDown.
 */
#include "InterimToolbarSearchField.h"

#include "MeetingsStyle.h"
#include "ui/components/Appearance.h"
#include "ui/components/Color.h"

#include <QKeyEvent>
#include <QTimer>

InterimToolbarSearchField::InterimToolbarSearchField(const QString& placeholder, QWidget* parent)
    : QLineEdit(parent) {
    setPlaceholderText(placeholder);
    setClearButtonEnabled(true);
    setFont(MeetingsStyle::font(13));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Must exist before restyle, which sets its icon.
    m_glass = addAction(QIcon(), QLineEdit::LeadingPosition);
    restyle();
    connect(&Appearance::shared(), &Appearance::changed, this, &InterimToolbarSearchField::restyle);
}

void InterimToolbarSearchField::restyle() {
    m_glass->setIcon(QIcon(MeetingsStyle::symbol(QStringLiteral("magnifyingglass"), QSize(14, 14),
                                                 Color::secondaryText(), devicePixelRatioF())));
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                 " padding: 0 6px; }")
                      .arg(Color::css(Color::inputBackground()), Color::css(Color::primaryText()),
                           Color::css(Color::inputBorder())));
}

void InterimToolbarSearchField::requestFocus() {
    // With this as the context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::ShortcutFocusReason);
        selectAll();
    });
}

void InterimToolbarSearchField::giveUpFocus() {
    clearFocus();
}

void InterimToolbarSearchField::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter carries KeypadModifier, as do the arrow keys on macOS; left in, it would
    // send them past the switch.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return QLineEdit::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onSubmit)
            onSubmit();
        return;
    case Qt::Key_Escape:
        if (!text().isEmpty()) {
            // Cleared before onSubmit, so a handler that reads the field finds it empty.
            setText(QString());
            if (onSubmit)
                onSubmit();
        } else {
            giveUpFocus();
            if (onEscapeWhenEmpty)
                onEscapeWhenEmpty();
        }
        return;
    case Qt::Key_Down:
        // Focus goes first, so that a callback which focuses another widget does not have it
        // undone.
        giveUpFocus();
        if (onMoveDown)
            onMoveDown();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void InterimToolbarSearchField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit activeChanged(true);
}

void InterimToolbarSearchField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit activeChanged(false);
}
