#pragma once

#include "SubscriberList.h"

// The aggregate change signal of an observable object: fires before any of the
// object's published properties changes. Views refresh from it.
class ObservableObject {
public:
    [[nodiscard]] Subscription subscribeWillChange(std::function<void()> callback) {
        return m_objectWillChange.add(std::move(callback));
    }
    void sendObjectWillChange() const { m_objectWillChange.send(); }

protected:
    ObservableObject() = default;
    ~ObservableObject() = default;

private:
    SubscriberList<> m_objectWillChange;
};
