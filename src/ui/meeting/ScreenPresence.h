#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// When a screen comes on screen and when it is left: `appeared` when it is
// shown and `disappeared` when it is hidden by the application (not by the
// window system, as when the window is minimised), and `windowClosing` when
// the window holding it is asked to close, which whoever handles the close
// may refuse. Main thread only; it must not outlive the screen.
class ScreenPresence : public QObject {
    Q_OBJECT
public:
    explicit ScreenPresence(QWidget& screen);

signals:
    void appeared();
    void disappeared();
    void windowClosing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window is known once the screen is shown; it changes when the screen is moved to another.
    void watchWindow();

    QWidget& m_screen;
    QPointer<QWidget> m_window;
};
