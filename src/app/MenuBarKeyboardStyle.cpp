#include "MenuBarKeyboardStyle.h"

#include <QMenuBar>
#include <QStyleOptionMenuItem>

MenuBarKeyboardStyle::MenuBarKeyboardStyle(QMenuBar& menuBar) {
    setParent(&menuBar);
}

int MenuBarKeyboardStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                    QStyleHintReturn* returnData) const {
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// The bar has the keyboard only from Alt, F10 or a menu left by Escape; a
// title the mouse merely passes over keeps the style's own look.
void MenuBarKeyboardStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item && widget && widget->hasFocus() && (item->state & State_Selected)) {
        QStyleOptionMenuItem current(*item);
        current.state |= State_Sunken;
        QProxyStyle::drawControl(element, &current, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
