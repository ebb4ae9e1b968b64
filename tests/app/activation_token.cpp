// Prints a fresh xdg-activation token from the Wayland compositor at
// WAYLAND_DISPLAY, as a launcher gets one for the program it starts; exits 1
// when the compositor gives none.
#include "platform/WindowActivation.h"

#include <cstdio>

int main() {
    const QString token = WindowActivation::compositorToken();
    if (token.isEmpty())
        return 1;
    std::printf("%s\n", qPrintable(token));
    return 0;
}
