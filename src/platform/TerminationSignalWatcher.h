#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// The signals a desktop ends a program with: SIGTERM at logout, SIGHUP when its
// terminal goes, SIGINT for Ctrl+C. The handler only writes the signal's number
// to a pipe; the event loop reads it and calls `received` on the main thread,
// where the program can end as its own Quit does. One instance per process;
// the default handlers come back when it is destroyed.
class TerminationSignalWatcher : public QObject {
public:
    explicit TerminationSignalWatcher(std::function<void(int signal)> received, QObject* parent = nullptr);
    ~TerminationSignalWatcher() override;
    TerminationSignalWatcher(const TerminationSignalWatcher&) = delete;
    TerminationSignalWatcher& operator=(const TerminationSignalWatcher&) = delete;

    // False when the pipe or a handler could not be set up.
    bool isWatching() const { return m_notifier != nullptr; }

private:
    void readSignals();

    std::function<void(int)> m_received;
    QSocketNotifier* m_notifier = nullptr;
};
