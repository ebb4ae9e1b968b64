#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// A process of the current user, as /proc shows it.
struct RunningApplication {
    int32_t processIdentifier = 0;
    QString executable;    // file name of the running program
    QString localizedName; // the process's own name

    // In ascending process id order; processes that cannot be read are left out.
    static QList<RunningApplication> all();
};
