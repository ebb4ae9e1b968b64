#pragma once

#include "platform/SingleShotTimer.h"

#include <QMargins>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QPropertyAnimation;
class QToolButton;

// A short message over the bottom edge of its parent: a white symbol and
// white plain text on a rounded panel. Good news shows a check mark on green
// at 80 % (radius 10) and hides itself after 2 s. An error shows an
// exclamation mark on the error colour at 90 % (radius 8) and stays until the
// user dismisses it, with its close button ("Dismiss", reachable by Tab) or
// Escape, or its caller says the failure is over: a user who looked away
// must still learn why something did not happen. Either style slides in and
// is dismissed at once by a click or a drag. Each present() shows the message
// again, even when the same text is already up, and tells a screen reader its
// kind and text ("Error: ...") each time. Toasts over the same window stack
// instead of covering each other (ToastStack). Main thread only.
class Toast : public QWidget {
    Q_OBJECT
public:
    enum class Style { error, success };
    // How long a toast of `style` stays up by itself; none: until dismissed.
    static std::optional<std::chrono::milliseconds> displayDuration(Style style);

    // `outerMargins` keeps the panel away from the parent's edges (left, right
    // and bottom are used; the panel is centred between left and right).
    Toast(QMargins outerMargins, QWidget* parent, Style style = Style::error,
          const SingleShotTimer::Factory& timers = SingleShotTimer::system());

    void present(const QString& message);
    void dismiss();
    QString message() const;
    bool isPresented() const { return m_presented; }
    Style style() const { return m_style; }

signals:
    void presentedChanged(bool presented);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class ToastStack;

    // Over the bottom edge, above the toasts stacked under it.
    QPoint restingPosition() const;
    // Over the bottom edge, as if it were the only toast.
    QPoint unstackedPosition() const;
    QPoint hiddenPosition() const;
    void place();
    void restyle();

    const Style m_style;
    QMargins m_outerMargins;
    QLabel* m_icon;
    QLabel* m_text;
    QToolButton* m_close = nullptr;
    SingleShotTimer* m_hideTimer;
    QPropertyAnimation* m_slide;
    QPoint m_pressPosition;
    bool m_presented = false;
};
