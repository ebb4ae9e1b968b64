#pragma once

#include <functional>
#include <type_traits>
#include <utility>

// A function a bundle of collaborators cannot do without. Unlike a bare
// std::function it has no empty default, so a bundle built with designated
// initializers that leaves it out does not compile.
template <class Signature>
class RequiredFunction : public std::function<Signature> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, RequiredFunction> &&
                                                std::is_constructible_v<std::function<Signature>, F>>>
    RequiredFunction(F&& function) : std::function<Signature>(std::forward<F>(function)) {}
};
