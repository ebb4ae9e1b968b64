#pragma once

#include "Subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Callbacks registered in order and called in that order. Not thread-safe: a
// list belongs to the thread that owns its publisher (the main thread for all
// published state). Subscribers may subscribe or cancel during a delivery: a
// subscriber cancelled mid-delivery is not called afterwards, one added
// mid-delivery first hears the next delivery.
template <class... Args>
class SubscriberList {
public:
    using Callback = std::function<void(Args...)>;

    SubscriberList() : m_state(std::make_shared<State>()) {}
    SubscriberList(const SubscriberList&) = delete;
    SubscriberList& operator=(const SubscriberList&) = delete;

    [[nodiscard]] Subscription add(Callback callback) {
        const auto id = m_state->nextId++;
        m_state->callbacks.emplace(id, std::make_shared<Callback>(std::move(callback)));
        std::weak_ptr<State> weak = m_state;
        return Subscription([weak, id] {
            if (auto state = weak.lock())
                state->callbacks.erase(id);
        });
    }

    void send(Args... args) const {
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Callback>>> snapshot(m_state->callbacks.begin(),
                                                                                 m_state->callbacks.end());
        const auto state = m_state;
        for (const auto& [id, callback] : snapshot) {
            if (state->callbacks.count(id))
                (*callback)(args...);
        }
    }

    bool empty() const { return m_state->callbacks.empty(); }

private:
    struct State {
        std::uint64_t nextId = 0;
        std::map<std::uint64_t, std::shared_ptr<Callback>> callbacks;
    };
    std::shared_ptr<State> m_state;
};
