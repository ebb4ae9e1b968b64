#pragma once

#include <QCoreApplication>

// Runs the work already posted to this thread, and what that work posts in
// turn (a screen's queued refresh may queue another): enough for a change made
// on the main thread to reach the screens. Work done on another thread is not
// covered: wait on its result instead.
inline void runPostedWork() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
