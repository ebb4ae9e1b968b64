/*
 * Filters its widget's events and runs the stored callback on a palette change.
 */
#include "PaletteRestyler.h"

#include <QEvent>
#include <QWidget>

void PaletteRestyler::attach(QWidget* widget, std::function<void()> restyle) {
    new PaletteRestyler(widget, std::move(restyle));
}

PaletteRestyler::PaletteRestyler(QWidget* widget, std::function<void()> restyle)
    : QObject(widget), m_restyle(std::move(restyle)) {
    widget->installEventFilter(this);
}

bool PaletteRestyler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !m_restyling) {
        // The callback may set the widget's palette, which sends the change event before the call
        // returns, so the flag goes up first.
        m_restyling = true;
        m_restyle();
        m_restyling = false;
    }
    return QObject::eventFilter(watched, event);
}
