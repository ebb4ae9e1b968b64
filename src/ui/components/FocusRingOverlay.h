#pragma once

#include <QWidget>

// Draws the focus ring over a control whose own painting has none (a button
// drawn by a style sheet): a see-through child covering the control that
// shows the ring while the control has the keyboard focus. Made with the
// control as its parent, it lives as long as the control. Main thread only.
class FocusRingOverlay : public QWidget {
    Q_OBJECT
public:
    FocusRingOverlay(QWidget* control, qreal radius);

    // Lets Tab reach the control and shows the ring there; a click leaves the
    // focus where the user was typing. A button with the ring takes Space and Return.
    static void attach(QWidget* control, qreal radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};
