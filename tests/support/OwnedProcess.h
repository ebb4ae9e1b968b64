#pragma once

#include <QProcess>

// A program a test starts that never outlives it: stopped (SIGTERM, then
// SIGKILL) when the object is destroyed, and, because the kernel sends it
// SIGTERM when the thread that started it ends, also when the test process is
// killed or leaves with _Exit without running any destructor. Start it from
// the thread that lives as long as the program should (the main thread).
// A program that forks itself into the background escapes this: start
// daemons in the foreground.
class OwnedProcess : public QProcess {
public:
    explicit OwnedProcess(QObject* parent = nullptr);
    ~OwnedProcess() override;

    // Asks the program to end, then ends it; waits up to `graceMs` for each.
    void stop(int graceMs = 10000);
};
