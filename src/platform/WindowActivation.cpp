/*
 * Passes activation tokens to Qt through the environment, and can ask a Wayland compositor for
 * one. That request opens its own connection, finds the activation interface in the registry,
 * commits a token request and waits for the reply. The listeners write into local variables of the
 * asking function, which pumps events itself until a flag is set or a wait fails.
 */
#include "WindowActivation.h"

#include "xdg-activation-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>

#include <cstring>
#include <memory>

namespace {

constexpr char tokenVariable[] = "XDG_ACTIVATION_TOKEN";
// A compositor answers at once; a hung one must not freeze the window.
constexpr int answerTimeoutMs = 500;

struct Asked {
    xdg_activation_v1* activation = nullptr;
    QString token;
    bool answered = false;
};

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        static_cast<Asked*>(data)->activation =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

// libwayland aborts on an event whose handler is null, so this one has to exist although it does
// nothing.
void withdrawn(void*, wl_registry*, uint32_t) {}

void synced(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}

void given(void* data, xdg_activation_token_v1*, const char* token) {
    auto* asked = static_cast<Asked*>(data);
    // The string is valid only during the event, hence the copy.
    asked->token = QString::fromUtf8(token);
    asked->answered = true;
}

// Handles what the compositor sent; false once it is gone or silent for the wait.
bool dispatchWithin(wl_display* display, int timeoutMs) {
    // Preparing a read is refused while events are queued, so those are dispatched first;
    // otherwise poll could wait for data that has already arrived.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    wl_display_flush(display);
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) {
        // A prepared read has to be either carried out or cancelled, or later reads on the
        // connection could block.
        wl_display_cancel_read(display);
        return false;
    }
    return wl_display_read_events(display) == 0 && wl_display_dispatch_pending(display) >= 0;
}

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

bool WindowActivation::hasToken() {
    return !qEnvironmentVariableIsEmpty(tokenVariable);
}

QString WindowActivation::compositorToken() {
    const std::unique_ptr<wl_display, void (*)(wl_display*)> display(wl_display_connect(nullptr),
                                                                     wl_display_disconnect);
    if (!display)
        return {};
    Asked asked;
    // Static because libwayland keeps the pointer and does not copy the table.
    static const wl_registry_listener registryListener{announced, withdrawn};
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &registryListener, &asked);
    // The compositor's globals, each wait bounded.
    bool listed = false;
    static const wl_callback_listener syncListener{synced};
    // The compositor answers requests in order, so once this reply is in, the globals asked for
    // above have been announced.
    wl_callback* sync = wl_display_sync(display.get());
    wl_callback_add_listener(sync, &syncListener, &listed);
    // The 500 ms start again with each batch of events, so they bound the silence, not the whole
    // wait.
    while (!listed && dispatchWithin(display.get(), answerTimeoutMs)) {
    }
    wl_callback_destroy(sync);
    if (!asked.activation) {
        wl_registry_destroy(registry);
        return {};
    }
    static const xdg_activation_token_v1_listener tokenListener{given};
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(asked.activation);
    xdg_activation_token_v1_add_listener(token, &tokenListener, &asked);
    xdg_activation_token_v1_commit(token);
    while (!asked.answered && dispatchWithin(display.get(), answerTimeoutMs)) {
    }
    xdg_activation_token_v1_destroy(token);
    xdg_activation_v1_destroy(asked.activation);
    wl_registry_destroy(registry);
    return asked.token;
}
