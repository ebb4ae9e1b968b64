#pragma once

#include <QString>

#include <functional>

// Bringing the window forward at the user's request. On Wayland only a token
// from what the user acted on (a launcher, a notification server, a tray host)
// lets a window take focus, and a desktop that only marks the window as
// wanting attention does that with it. Qt's Wayland plugin reads the token
// from XDG_ACTIVATION_TOKEN when a window asks to be activated and uses it
// once; on X11 nothing reads it and the window manager decides as before.
//
// Main thread only.
namespace WindowActivation {

// Runs `raise` with `token` offered to the first window it activates. The
// token is taken back afterwards, so neither a later raise nor a program
// started later gets it. With an empty token `raise` just runs.
void withToken(const QString& token, const std::function<void()>& raise);

// Whether a token is waiting for the next window that asks to be activated.
bool hasToken();

// A token asked of the Wayland compositor at WAYLAND_DISPLAY on a connection
// of its own, with no user's input to back it: for a request that brought
// none (the tray's menu), so that a desktop that guards focus marks the window
// as wanting attention, and one that does not brings it forward. Empty
// without a compositor that gives tokens, or after a short wait.
QString compositorToken();

} // namespace WindowActivation
