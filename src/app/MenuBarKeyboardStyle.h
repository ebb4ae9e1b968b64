#pragma once

#include <QProxyStyle>

class QMenuBar;

// The application's style, for the menu bar: Alt alone puts the keyboard on
// the bar whatever the style's own choice, and the menu the keyboard is on is
// drawn highlighted as an open one is. Some styles (Fusion among them) only
// highlight the title of an open menu, which leaves the keyboard on the bar unseen.
//
// Main thread only. Owned by the bar it styles.
class MenuBarKeyboardStyle : public QProxyStyle {
public:
    explicit MenuBarKeyboardStyle(QMenuBar& menuBar);

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
