#pragma once

#include <optional>

class QWidget;
class Toast;

// The toasts presented over one window, in the order they came. Toasts of
// different screens (the meetings list's, the Meetings tab's) share the
// window's bottom edge: each rests above the ones presented before it where
// they would cover each other, so every message can be read and none hides
// another; when one goes, those above it move down. Main thread only.
class ToastStack {
public:
    // `toast` is presented (again); one already stacked keeps its place.
    static void presented(Toast* toast);
    // `toast` is dismissed or destroyed.
    static void gone(Toast* toast);
    // The lowest top edge, in `toast`'s window, that `toast` may rest under:
    // the top of the toasts presented before it that are on screen and share
    // some of its width; none when no such toast is there.
    static std::optional<int> ceilingFor(const Toast* toast);
    // Places every toast presented over `window` again, bottom up.
    static void restack(const QWidget* window);
};
