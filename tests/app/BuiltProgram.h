#pragma once

#include "StoredMeetings.h"

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// The built BrindleQuorum program, started as a user starts it on the test's
// X display, in a home of its own that outlives one run of it, so the next
// start finds what the last one left. Its model downloads fail at once
// instead of going to the internet. A running program is ended (terminated,
// then killed) by the next start() and on destruction.
class BuiltProgram {
public:
    // `settings` are written as the home's settings file; none for a fresh home.
    explicit BuiltProgram(const QJsonObject& settings = {});
    ~BuiltProgram();
    // The settings of a home past its first run, transcribing on the device in 5 s chunks.
    static QJsonObject onboarded();
    BuiltProgram(const BuiltProgram&) = delete;
    BuiltProgram& operator=(const BuiltProgram&) = delete;

    void start();
    // The environment it runs in, for launching it again beside itself.
    QProcessEnvironment environment() const;

    // Its first visible main window's X id; empty while none is mapped.
    QString window() const;
    QStringList visibleWindows() const;
    bool hasWindow() const { return !window().isEmpty(); }

    void signal(int number) const;
    bool waitForExit();
    bool isRunning() const;
    QProcess& process() { return *m_process; }

    QString homePath() const { return m_home.path(); }
    QString databasePath() const;
    StoredMeetings stored() const { return StoredMeetings::read(databasePath()); }

private:
    void stop();

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_process;
};
