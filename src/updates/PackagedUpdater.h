#pragma once

#include "ReportingUpdater.h"
#include "UpdaterSettings.h"

// The updater of a build without an update feed: the application comes from
// the package it was installed with, so a check only says so. Keeps its two
// automatic flags in the user's settings.
class PackagedUpdater : public ReportingUpdater {
    Q_OBJECT
public:
    static const QString managedByPackageMessage;

    explicit PackagedUpdater(UserDefaults& defaults, QObject* parent = nullptr);

    void start() override {}
    bool automaticallyChecksForUpdates() const override { return m_settings.automaticallyChecksForUpdates(); }
    void setAutomaticallyChecksForUpdates(bool enabled) override {
        m_settings.setAutomaticallyChecksForUpdates(enabled);
    }
    bool automaticallyDownloadsUpdates() const override { return m_settings.automaticallyDownloadsUpdates(); }
    void setAutomaticallyDownloadsUpdates(bool enabled) override {
        m_settings.setAutomaticallyDownloadsUpdates(enabled);
    }
    bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override;

private:
    UpdaterSettings m_settings;
};
