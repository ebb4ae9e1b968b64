#pragma once

#include "platform/SingleShotTimer.h"

#include <chrono>
#include <memory>

// A clock the test moves: the timers it makes fire only when advance() passes
// their deadline, in the order of their deadlines, each with the clock set to
// its deadline. Timers may be made, started and destroyed in any order and
// may outlive the clock (they then never fire).
class ManualClock {
public:
    ManualClock();
    ~ManualClock();

    SingleShotTimer::Factory timers();
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const;
    // Timers started and not yet fired nor stopped.
    int pendingCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
