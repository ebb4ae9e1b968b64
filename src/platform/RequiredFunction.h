#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

// Ends the program: a RequiredFunction was handed an empty function.
[[noreturn]] void failEmptyRequiredFunction();

// A function a bundle of collaborators cannot do without. Unlike a bare
// std::function it is never empty: it has no default, so a bundle built with
// designated initializers that leaves it out does not compile; nullptr does not
// compile either; and an empty function given at run time (an empty
// std::function, a null function pointer) ends the program as the bundle is
// built, not later when something first calls it.
template <class Signature>
class RequiredFunction : public std::function<Signature> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, RequiredFunction> &&
                                                !std::is_null_pointer_v<std::remove_cvref_t<F>> &&
                                                std::is_constructible_v<std::function<Signature>, F>>>
    RequiredFunction(F&& function) : std::function<Signature>(std::forward<F>(function)) {
        if (!*this)
            failEmptyRequiredFunction();
    }
    RequiredFunction(std::nullptr_t) = delete;
};
