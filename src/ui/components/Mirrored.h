#pragma once

#include "platform/Published.h"

#include <functional>
#include <utility>

// A view's copy of a published property, kept current by a subscription, with
// a callback after each delivery. A property tells its subscribers before it
// stores the new value, so a view whose state depends on several properties
// reads their mirrors, which always hold the latest value handed over.
//
// Main thread only. Not copyable or movable: the subscription refers to it.
template <class T>
class Mirrored {
public:
    explicit Mirrored(Published<T>& source, std::function<void()> changed = {}) {
        // The first delivery only takes the current value; `changed` is for later ones.
        m_subscription = source.subscribe([this, changed = std::move(changed)](const T& value) {
            m_value = value;
            if (changed && m_subscribed)
                changed();
        });
        m_subscribed = true;
    }
    Mirrored(const Mirrored&) = delete;
    Mirrored& operator=(const Mirrored&) = delete;

    const T& operator()() const { return m_value; }

private:
    T m_value{};
    bool m_subscribed = false;
    Subscription m_subscription;
};
