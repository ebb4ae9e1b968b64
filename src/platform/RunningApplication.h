#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// A process of the current user, as /proc shows it.
struct RunningApplication {
    int32_t processIdentifier = 0;
    QString executablePath; // the running program, links resolved
    QString localizedName;  // the process's own name (the file name it was started by, at most 15 bytes)

    // In ascending process id order; processes that cannot be read are left out.
    static QList<RunningApplication> all();
};
