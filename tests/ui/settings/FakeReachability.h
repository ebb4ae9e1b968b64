#pragma once

#include "ui/settings/NetworkReachability.h"

#include <atomic>

// A network whose reachability the test switches; the change is announced on
// the thread that switches it.
class FakeReachability : public NetworkReachability {
public:
    explicit FakeReachability(bool reachable) : m_reachable(reachable) {}

    bool isReachable() const override { return m_reachable; }
    void setReachable(bool reachable) {
        m_reachable = reachable;
        emit reachabilityChanged(reachable);
    }

private:
    std::atomic<bool> m_reachable;
};
