#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QPainter;
class QPointF;

// The pulsing red dot of the meeting being recorded: full opacity fading to
// 0.28 in 0.8 s with an ease-in-out curve and back, for as long as it runs. Each
// start begins at full opacity. It ticks only while running, so a list without
// a shown recorded row costs nothing. Main thread only.
class RecordingIndicatorDot : public QObject {
    Q_OBJECT
public:
    static constexpr double diameter = 8.0;

    explicit RecordingIndicatorDot(QObject* parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // The opacity at this moment (1 when not running).
    double opacity() const;
    void paint(QPainter& painter, const QPointF& centre) const;

signals:
    void tick();

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};
