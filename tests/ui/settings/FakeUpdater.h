#pragma once

#include "platform/Updater.h"

// An updater whose flags and busy state the test sets; it counts the checks
// asked of it and shows nothing.
class FakeUpdater : public Updater {
public:
    bool checks = false;
    bool downloads = false;
    bool canCheck = true;
    int checksAsked = 0;

    void start() override {}
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { checks = enabled; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { downloads = enabled; }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checksAsked; }
};
