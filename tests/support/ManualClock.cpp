/*
 * Runs timers on a time that moves only in advance(), without the event loop. The factory from
 * timers() enters each timer in the shared State, start() works out a deadline from the State's
 * time, and advance() fires those that fall due. The clock owns the State, while timers and
 * factory hold it weakly and the State holds timers through QPointer, so either side may go first.
 */
#include "ManualClock.h"

#include <QPointer>

#include <algorithm>
#include <optional>
#include <vector>

namespace {
class ManualTimer;
}

struct ManualClock::State {
    std::chrono::milliseconds now{0};
    std::vector<QPointer<ManualTimer>> timers;
};

namespace {

class ManualTimer final : public SingleShotTimer {
public:
    ManualTimer(std::weak_ptr<ManualClock::State> clock, QObject* parent)
        : SingleShotTimer(parent), m_clock(std::move(clock)) {}

    void start(std::chrono::milliseconds delay) override {
        if (const auto clock = m_clock.lock())
            m_deadline = clock->now + delay;
    }
    void stop() override { m_deadline.reset(); }
    bool isActive() const override { return m_deadline.has_value(); }
    std::optional<std::chrono::milliseconds> deadline() const { return m_deadline; }

    void fire() {
        // Cleared before the signal, so that a slot may call start() again without its new
        // deadline being wiped.
        m_deadline.reset();
        emit timeout();
    }

private:
    std::weak_ptr<ManualClock::State> m_clock;
    std::optional<std::chrono::milliseconds> m_deadline;
};

} // namespace

ManualClock::ManualClock() : m_state(std::make_shared<State>()) {}

ManualClock::~ManualClock() = default;

SingleShotTimer::Factory ManualClock::timers() {
    return [weak = std::weak_ptr<State>(m_state)](QObject* parent) -> SingleShotTimer* {
        auto* timer = new ManualTimer(weak, parent);
        if (const auto state = weak.lock())
            state->timers.emplace_back(timer);
        return timer;
    };
}

void ManualClock::advance(std::chrono::milliseconds by) {
    const auto target = m_state->now + by;
    for (;;) {
        // Done anew each round, since a slot may destroy timers and the search below dereferences
        // every entry.
        std::erase_if(m_state->timers, [](const QPointer<ManualTimer>& timer) { return timer.isNull(); });
        ManualTimer* due = nullptr;
        for (const auto& timer : m_state->timers) {
            const auto deadline = timer->deadline();
            // A deadline equal to the target is due. The strict comparison lets the timer made
            // first win a tie.
            if (deadline && *deadline <= target && (!due || *deadline < *due->deadline()))
                due = timer;
        }
        if (!due)
            break;
        // A timer restarted in its slot counts from here: one that rearms itself for 30 ms fires
        // at 30, 60 and 90 during advance(100) from 0.
        m_state->now = *due->deadline();
        due->fire();
    }
    m_state->now = target;
}

std::chrono::milliseconds ManualClock::now() const {
    return m_state->now;
}

int ManualClock::pendingCount() const {
    return int(std::count_if(m_state->timers.begin(), m_state->timers.end(),
                             [](const QPointer<ManualTimer>& timer) { return timer && timer->isActive(); }));
}
