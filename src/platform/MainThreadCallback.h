#pragma once

#include "MainThread.h"

#include <QObject>
#include <QPointer>

#include <functional>

// Wraps `work` as a callback that may be called on any thread: each call is
// queued to the main thread and dropped there when `context` is gone by then.
// `context` lives on the main thread.
template <class... Args, class Work>
std::function<void(Args...)> mainThreadCallback(QObject* context, Work work) {
    return [context = QPointer<QObject>(context), work = std::move(work)](Args... args) {
        MainThread::post([context, work, args...] {
            if (context)
                work(args...);
        });
    };
}
