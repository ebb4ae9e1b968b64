#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs a widget's restyle each time its palette changes, as it does when the
// application palette switches between light and dark. For looks a widget
// builds once from the named colours (style sheets, tinted icons, palette
// roles it sets itself); what is read at paint time needs none, since Qt
// repaints a widget whose palette changed. A restyle that changes the
// widget's own palette does not run itself again.
//
// Lives as long as the widget. Main thread only.
class PaletteRestyler : public QObject {
public:
    static void attach(QWidget* widget, std::function<void()> restyle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PaletteRestyler(QWidget* widget, std::function<void()> restyle);

    std::function<void()> m_restyle;
    bool m_restyling = false;
};
