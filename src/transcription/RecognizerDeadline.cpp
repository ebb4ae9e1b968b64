/*
 * Races a recognizer's answer against a timer. Both sides share one Call, and whichever first
 * flips its atomic flag posts its result to the main thread; the loser returns without effect.
 */
#include "RecognizerDeadline.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <memory>

namespace RecognizerDeadline {

namespace {

struct Call {
    std::atomic<bool> answered = false;
    EngineCompletion completion; // main thread
};

void finish(const std::shared_ptr<Call>& call, const EngineResult& result) {
    MainThread::post([call, result] {
        // Dropped here, so whatever the completion holds goes with it.
        std::exchange(call->completion, nullptr)(result);
    });
}

} // namespace

EngineCompletion withDeadline(std::chrono::milliseconds timeout, EngineCompletion completion) {
    auto call = std::make_shared<Call>();
    call->completion = std::move(completion);
    // The timer is set up in a main-thread turn because the caller's thread may run no event loop;
    // the timeout counts from that turn.
    MainThread::post([call, timeout] {
        QTimer::singleShot(timeout, QCoreApplication::instance(), [call, timeout] {
            if (call->answered.exchange(true))
                return;
            // The cast drops fractions, so a timeout of 1500 ms is reported as 1 s.
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
            finish(call,
                   TranscriptionError::apiError(
                       QStringLiteral("The speech recognizer did not answer within %1 s").arg(seconds)));
        });
    });
    return [call](const EngineResult& result) {
        if (!call->answered.exchange(true))
            finish(call, result);
    };
}

} // namespace RecognizerDeadline
