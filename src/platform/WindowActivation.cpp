#include "WindowActivation.h"

namespace {
constexpr char tokenVariable[] = "XDG_ACTIVATION_TOKEN";
} // namespace

void WindowActivation::withToken(const QString& token, const std::function<void()>& raise) {
    if (token.isEmpty()) {
        raise();
        return;
    }
    qputenv(tokenVariable, token.toUtf8());
    raise();
    // Qt removes it once used; without a Wayland compositor it is still there.
    qunsetenv(tokenVariable);
}
