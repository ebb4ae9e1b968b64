/*
 * Keeps the presented toasts in one list shared by all windows, oldest first, and works out how
 * high a toast may rest from those ahead of it. presented() only records a toast, while gone()
 * also places the remaining ones over that window again. The list holds guarded pointers, so a
 * deleted toast reads as null and is skipped or dropped.
 */
#include "ToastStack.h"

#include "Toast.h"

#include <QList>
#include <QPointer>

namespace {

// The space between two stacked toasts.
constexpr int toastSpacing = 8;

QList<QPointer<Toast>>& stacked() {
    static QList<QPointer<Toast>> toasts;
    return toasts;
}

} // namespace

void ToastStack::presented(Toast* toast) {
    auto& toasts = stacked();
    toasts.removeIf([](const QPointer<Toast>& stackedToast) { return stackedToast.isNull(); });
    if (!toasts.contains(toast))
        toasts.append(toast);
}

void ToastStack::gone(Toast* toast) {
    const QWidget* window = toast->window();
    stacked().removeIf([toast](const QPointer<Toast>& stackedToast) {
        return stackedToast.isNull() || stackedToast == toast;
    });
    restack(window);
}

std::optional<int> ToastStack::ceilingFor(const Toast* toast) {
    const QWidget* window = toast->window();
    const int left = toast->parentWidget()->mapTo(window, toast->unstackedPosition()).x();
    const int right = left + toast->width();
    std::optional<int> ceiling;
    for (const auto& earlier : std::as_const(stacked())) {
        // Only toasts ahead of this one count, so asking them for their resting position never
        // leads back to this one.
        if (earlier == toast)
            break;
        if (!earlier || earlier->window() != window || !earlier->isVisible())
            continue;
        const QRect resting(earlier->parentWidget()->mapTo(window, earlier->restingPosition()), earlier->size());
        if (resting.left() >= right || resting.right() < left)
            continue;
        const int top = resting.top() - toastSpacing;
        // The smaller y is higher up: tops of 492 and 432 give 432, clear of both.
        ceiling = ceiling ? std::min(*ceiling, top) : top;
    }
    return ceiling;
}

void ToastStack::restack(const QWidget* window) {
    const auto toasts = stacked();
    for (const auto& toast : toasts)
        if (toast && toast->window() == window)
            toast->place();
}
