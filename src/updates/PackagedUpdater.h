#pragma once

#include "platform/Updater.h"

class UserDefaults;

// The updater of a build without an update feed: the application comes from
// the package it was installed with, so a check only says so. Keeps its two
// automatic flags in the user's settings.
class PackagedUpdater : public Updater {
    Q_OBJECT
public:
    explicit PackagedUpdater(UserDefaults& defaults, QObject* parent = nullptr);

    void start() override {}
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool enabled) override;
    bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override;

signals:
    // The outcome of a check the user asked for, for the screens to show.
    void checkFinished(const QString& message);

private:
    UserDefaults& m_defaults;
};
