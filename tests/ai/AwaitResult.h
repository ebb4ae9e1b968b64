#pragma once

#include "platform/Error.h"

#include <QObject>
#include <QTest>

#include <functional>
#include <optional>

// Starts an asynchronous operation with a fresh owner context and runs the event
// loop until it completes (or a generous limit passes, which fails the caller's check).
template <class T>
std::optional<Result<T>> awaitResult(const std::function<void(QObject*, std::function<void(Result<T>)>)>& start) {
    QObject context;
    std::optional<Result<T>> result;
    start(&context, [&result](Result<T> value) { result = std::move(value); });
    (void)QTest::qWaitFor([&result] { return result.has_value(); }, 60000);
    return result;
}
