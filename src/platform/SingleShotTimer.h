#pragma once

#include <QObject>

#include <chrono>
#include <functional>

// A delay that fires once: what a class waits on before it hides, saves or
// moves on. Classes take a `Factory` so that a test can run the delays on a
// clock it advances itself instead of waiting for them. Main thread only.
class SingleShotTimer : public QObject {
    Q_OBJECT
public:
    // Makes a stopped timer owned by `parent`.
    using Factory = std::function<SingleShotTimer*(QObject* parent)>;
    // Timers of the event loop.
    static Factory system();

    using QObject::QObject;

    // Starts the delay again from now.
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};
