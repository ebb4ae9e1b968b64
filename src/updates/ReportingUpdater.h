#pragma once

#include "UpdateCheckOutcome.h"

#include "platform/Updater.h"

class UserDefaults;

// The base of this program's updaters: they keep the two automatic-update flags
// in the user's settings, and hand the outcome of their checks to the screens
// instead of showing anything themselves. Main thread only.
class ReportingUpdater : public Updater {
    Q_OBJECT
public:
    explicit ReportingUpdater(UserDefaults& defaults, QObject* parent = nullptr);

    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool enabled) override;
    bool canCheckForUpdates() const override { return true; }

signals:
    // Every check the user asked for ends with exactly one outcome; a scheduled
    // check reports only a newer version.
    void checkFinished(const UpdateCheckOutcome& outcome);

protected:
    UserDefaults& defaults() const { return m_defaults; }

private:
    UserDefaults& m_defaults;
};
