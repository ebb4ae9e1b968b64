/*
 * Implements the timer interface over a QTimer, whose timeout is forwarded as the interface's own
 * signal, and supplies the factory that makes such timers.
 */
#include "SingleShotTimer.h"

#include <QTimer>

namespace {

class EventLoopTimer final : public SingleShotTimer {
public:
    explicit EventLoopTimer(QObject* parent) : SingleShotTimer(parent) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &SingleShotTimer::timeout);
    }
    void start(std::chrono::milliseconds delay) override { m_timer.start(delay); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

SingleShotTimer::Factory SingleShotTimer::system() {
    // The parent deletes the timer; with a null parent that falls to the caller.
    return [](QObject* parent) -> SingleShotTimer* { return new EventLoopTimer(parent); };
}
