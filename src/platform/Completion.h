#pragma once

#include <functional>

// A completion its caller may leave empty, made safe to call.
template <class... Args>
std::function<void(Args...)> orNothing(std::function<void(Args...)> completion) {
    if (!completion)
        return [](Args...) {};
    return completion;
}
