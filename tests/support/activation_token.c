// Prints a fresh xdg-activation token from the Wayland compositor at
// WAYLAND_DISPLAY, as a launcher gets one for the program it starts; exits 1
// when the compositor has no xdg_activation_v1 or gives no token.
#include "xdg-activation-v1-client-protocol.h"

#include <wayland-client.h>

#include <stdio.h>
#include <string.h>

// Stays null unless the registry announces the activation interface, which main() takes as
// failure.
static struct xdg_activation_v1* activation;
static int done;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void globalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static void tokenDone(void* data, struct xdg_activation_token_v1* token, const char* text) {
    (void)data;
    (void)token;
    // The text belongs to the event being dispatched, so it is printed here and not kept for
    // main().
    printf("%s\n", text);
    done = 1;
}

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display)
        return 1;
    static const struct wl_registry_listener registryListener = {global, globalRemove};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    // Binding happens in global(), which runs only while events are dispatched. The roundtrip
    // returns once the compositor has announced its globals, so the check below sees the final
    // answer.
    wl_display_roundtrip(display);
    if (!activation)
        return 1;
    static const struct xdg_activation_token_v1_listener tokenListener = {tokenDone};
    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(token, &tokenListener, NULL);
    // The compositor issues the token only after the commit, and the listener is already in place
    // to receive it.
    xdg_activation_token_v1_commit(token);
    // Dispatch blocks until events come. A lost connection returns -1 and ends the loop with
    // `done` still 0, so the exit code is 1.
    while (!done && wl_display_dispatch(display) != -1) {
    }
    wl_display_disconnect(display);
    return done ? 0 : 1;
}
