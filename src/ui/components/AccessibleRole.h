#pragma once

#include <QAccessible>
#include <QPushButton>

// What a widget reads as to a screen reader, where Qt's reading of its class
// says less: a custom title as a heading, the holder of a screen's page
// buttons as a page tab list, a checkable button that shows a page as a page
// tab, selected while it is checked. The looks stay the widget's own. Main
// thread only.
namespace AccessibleRole {
// Called as the widget is made, before anything reads it.
void set(QWidget& widget, QAccessible::Role role);
} // namespace AccessibleRole

// A checkable push button that reads as a page tab. A class of its own: Qt's
// reading of a QPushButton answers before AccessibleRole's for that class.
class PageTabButton : public QPushButton {
    Q_OBJECT
public:
    PageTabButton(const QString& text, QWidget* parent);
};
