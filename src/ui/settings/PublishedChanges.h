#pragma once

#include "platform/MainThread.h"
#include "platform/Published.h"

#include <functional>
#include <memory>
#include <optional>

// Calls `reaction` with the new value after every assignment that changes the
// property's value; neither the value held now nor an assignment of an equal
// value counts. The call is queued to the main thread, so it runs once the
// assignment is complete and the property already holds the value, and it is
// dropped when `context` is gone by then. Main thread only.
template <class T>
[[nodiscard]] Subscription onChange(Published<T>& property, QObject* context, std::function<void(const T&)> reaction) {
    auto last = std::make_shared<std::optional<T>>();
    return property.subscribe([last, context, reaction = std::move(reaction)](const T& value) {
        const bool initial = !last->has_value();
        if (!initial && **last == value)
            return;
        *last = value;
        if (!initial)
            MainThread::post(context, [reaction, value] { reaction(value); });
    });
}
