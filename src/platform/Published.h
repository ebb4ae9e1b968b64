#pragma once

#include "ObservableObject.h"
#include "SubscriberList.h"

// A published property. A new subscriber is handed the current value at once;
// every later assignment reaches all subscribers synchronously on the assigning
// thread, before the property holds the new value, and also when the value is
// unchanged. A subscriber therefore uses the value it is handed and does not read
// the property back during delivery. When the property belongs to an observable
// object, the object's change signal fires first.
//
// Not thread-safe: assign and subscribe on the owner's thread (the main thread).
template <class T>
class Published {
public:
    explicit Published(T initial = T{}) : m_value(std::move(initial)) {}
    explicit Published(ObservableObject& owner, T initial = T{}) : m_owner(&owner), m_value(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return m_value; }
    const T& operator()() const { return m_value; }

    void set(T value) {
        if (m_owner)
            m_owner->sendObjectWillChange();
        m_subscribers.send(value);
        m_value = std::move(value);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> callback) {
        callback(m_value);
        return m_subscribers.add(std::move(callback));
    }

private:
    ObservableObject* m_owner = nullptr;
    T m_value;
    SubscriberList<const T&> m_subscribers;
};
