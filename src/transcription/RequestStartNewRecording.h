#pragma once

#include <functional>

class NotificationCenter;

// Asks for a new meeting: brings the application to the front, runs `openWindow`
// at once when given, then posts "StartNewRecording" on a later turn of the main
// queue on `commandBus`. Whether a meeting starts is up to the observer. Main thread.
void requestStartNewRecording(const std::function<void()>& openWindow, NotificationCenter& commandBus);
