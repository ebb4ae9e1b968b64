#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class Updater;
class UserDefaults;

// The one object through which the application uses the updater: it owns and
// starts it, mirrors its two automatic flags, records when the user last
// checked, publishes the application's version and clears the update keys of
// an earlier release once per installation.
//
// Main thread only.
class UpdateManager : public ObservableObject {
public:
    inline static const QString legacyAutomaticChecksKey = QStringLiteral("automaticallyCheckForUpdates");
    inline static const QString legacyAutomaticDownloadsKey = QStringLiteral("automaticallyDownloadUpdates");
    inline static const QString legacySettingsMigrationKey = QStringLiteral("updateSettingsMigratedFromLegacyKeys");

    static UpdateManager& shared();
    // The manager of this build's updater: the update feed it was built with, or
    // else the package it was installed with.
    static std::unique_ptr<UpdateManager> makeForThisBuild(UserDefaults& defaults);
    // The application's version as the build knows it, or "Unknown".
    static QString buildVersion();

    UpdateManager(std::unique_ptr<Updater> updater, UserDefaults& defaults, QString currentVersion);
    ~UpdateManager();
    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    Published<QString> currentVersion{*this};
    Published<std::optional<QDateTime>> lastCheckedDate{*this};
    Published<bool> automaticallyChecksForUpdates{*this, false};
    Published<bool> automaticallyDownloadsUpdates{*this, false};

    Updater& updaterController() { return *m_updater; }

    void syncFromUpdater();
    void setAutomaticallyDownloadsUpdates(bool enabled);
    // What the settings' automatic-check toggle does: turning checks off turns
    // automatic downloads off too.
    void setAutomaticallyChecksForUpdates(bool enabled);
    void migrateLegacySettings();
    QString lastCheckedText() const;
    void checkForUpdatesNow();

private:
    std::unique_ptr<Updater> m_updater;
    UserDefaults& m_defaults;
};
