/*
 * Derives the pulse of a small red dot from elapsed time and stores no opacity. The timer only
 * emits tick, a cue to repaint; paint asks opacity for the value at that moment, so late ticks do
 * not slow the pulse.
 */
#include "RecordingIndicatorDot.h"

#include <QEasingCurve>
#include <QPainter>

namespace {
constexpr int halfPeriodMs = 800;
constexpr double dimmedOpacity = 0.28;
} // namespace

RecordingIndicatorDot::RecordingIndicatorDot(QObject* parent) : QObject(parent) {
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, &RecordingIndicatorDot::tick);
}

void RecordingIndicatorDot::start() {
    // Restarting the clock in mid-pulse would make the dot jump back to full opacity.
    if (isRunning())
        return;
    m_clock.start();
    m_timer.start();
}

void RecordingIndicatorDot::stop() {
    m_timer.stop();
}

double RecordingIndicatorDot::opacity() const {
    if (!isRunning())
        return 1.0;
    const qint64 phase = m_clock.elapsed() % (2 * halfPeriodMs);
    // Dims in the first half of each period and brightens in the second.
    const double progress = double(phase < halfPeriodMs ? phase : 2 * halfPeriodMs - phase) / halfPeriodMs;
    static const QEasingCurve curve(QEasingCurve::InOutQuad);
    // At 400 ms progress is 0.5, the curve gives 0.5 and the opacity is 1 - 0.72 * 0.5 = 0.64.
    return 1.0 - (1.0 - dimmedOpacity) * curve.valueForProgress(progress);
}

void RecordingIndicatorDot::paint(QPainter& painter, const QPointF& centre) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity());
    painter.setPen(Qt::NoPen);
    // The desktop's standard red.
    painter.setBrush(QColor(0xff, 0x3b, 0x30));
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
    painter.restore();
}
