#pragma once

#include "ReportingUpdater.h"

// The updater of a build without an update feed: the application comes from
// the package it was installed with, so a check only says so.
class PackagedUpdater : public ReportingUpdater {
    Q_OBJECT
public:
    static const QString managedByPackageMessage;

    explicit PackagedUpdater(UserDefaults& defaults, QObject* parent = nullptr);

    void start() override {}
    void checkForUpdates() override;
};
