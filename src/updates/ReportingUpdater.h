#pragma once

#include "UpdateCheckOutcome.h"

#include "platform/Updater.h"

// An updater that hands the outcome of its checks to the screens instead of
// showing anything itself. Main thread only.
class ReportingUpdater : public Updater {
    Q_OBJECT
public:
    using Updater::Updater;

signals:
    // Every check the user asked for ends with exactly one outcome; a scheduled
    // check reports only a newer version.
    void checkFinished(const UpdateCheckOutcome& outcome);
};
