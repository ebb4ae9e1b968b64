#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A small round mark: an arc turning while busy, otherwise a filled dot in
// its colour. The arc turns only while it is on screen.
//
// Main thread only.
class StatusIndicator : public QWidget {
    Q_OBJECT
public:
    explicit StatusIndicator(int size, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    QTimer m_timer;
    QColor m_color;
    bool m_busy = false;
    int m_angle = 0;
};
