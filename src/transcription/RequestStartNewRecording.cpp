/*
 * Raises the visible windows, then requests a new recording through the command bus.
 */
#include "RequestStartNewRecording.h"

#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QGuiApplication>
#include <QWindow>

void requestStartNewRecording(const std::function<void()>& openWindow, NotificationCenter& commandBus) {
    // Without a GUI application there are no windows to raise, and the rest still runs.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (auto* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible()) {
                window->raise();
                window->requestActivate();
            }
        }
    }
    if (openWindow)
        openWindow();
    // The bus is captured by reference and must still exist when the posted call runs.
    MainThread::post([&commandBus] { commandBus.post(CommandNames::StartNewRecording); });
}
