/*
 * Builds the updater that suits this build and puts it behind observable properties. The
 * constructor starts it, migrates old keys and then copies its flags; later changes go to the
 * updater first and come back through syncFromUpdater, so the properties show what the updater
 * reports. The two setters keep one rule between them: switching downloads on switches checks on,
 * and switching checks off switches downloads off.
 */
#include "UpdateManager.h"

#include "FeedUpdater.h"
#include "PackagedUpdater.h"

#include "platform/MediumDateFormatter.h"
#include "platform/SharedInstance.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"

namespace {

// A build made with an update feed checks it; any other build is updated by
// the package it was installed with.
std::unique_ptr<Updater> buildUpdater(UserDefaults& defaults) {
    const QUrl feed(QStringLiteral(BQ_UPDATE_FEED_URL));
    if (feed.isEmpty())
        return std::make_unique<PackagedUpdater>(defaults);
    FeedUpdater::Options options;
    options.feedURL = feed;
    options.currentVersion = UpdateManager::buildVersion();
    return std::make_unique<FeedUpdater>(std::move(options), defaults);
}

} // namespace

UpdateManager& UpdateManager::shared() {
    return SharedInstance<UpdateManager>::get("UpdateManager");
}

std::unique_ptr<UpdateManager> UpdateManager::makeForThisBuild(UserDefaults& defaults) {
    return std::make_unique<UpdateManager>(buildUpdater(defaults), defaults, buildVersion());
}

UpdateManager::UpdateManager(std::unique_ptr<Updater> updater, UserDefaults& defaults, QString version)
    : m_updater(std::move(updater)), m_defaults(defaults) {
    currentVersion = version.isEmpty() ? QStringLiteral("Unknown") : std::move(version);
    m_updater->start();
    migrateLegacySettings();
    // Comes last so that the properties include what the migration changed.
    syncFromUpdater();
}

UpdateManager::~UpdateManager() = default;

QString UpdateManager::buildVersion() {
#ifdef BQ_APPLICATION_VERSION
    return QStringLiteral(BQ_APPLICATION_VERSION);
#else
    // A feed check treats this text as older than any release, since it is not a dotted number.
    return QStringLiteral("Unknown");
#endif
}

void UpdateManager::syncFromUpdater() {
    automaticallyChecksForUpdates = m_updater->automaticallyChecksForUpdates();
    automaticallyDownloadsUpdates = m_updater->automaticallyDownloadsUpdates();
}

void UpdateManager::setAutomaticallyDownloadsUpdates(bool enabled) {
    if (enabled && !m_updater->automaticallyChecksForUpdates())
        m_updater->setAutomaticallyChecksForUpdates(true);
    m_updater->setAutomaticallyDownloadsUpdates(enabled);
    syncFromUpdater();
}

void UpdateManager::setAutomaticallyChecksForUpdates(bool enabled) {
    m_updater->setAutomaticallyChecksForUpdates(enabled);
    if (!enabled)
        m_updater->setAutomaticallyDownloadsUpdates(false);
    syncFromUpdater();
}

void UpdateManager::migrateLegacySettings() {
    if (m_defaults.boolean(legacySettingsMigrationKey).value_or(false))
        return;
    const bool hadChecks = m_defaults.contains(legacyAutomaticChecksKey);
    if (m_defaults.contains(legacyAutomaticDownloadsKey)) {
        // Turned off whatever the old key held, as only its presence is tested. The new flag for
        // checks stays as it is.
        m_updater->setAutomaticallyDownloadsUpdates(false);
        m_defaults.remove(legacyAutomaticChecksKey);
        m_defaults.remove(legacyAutomaticDownloadsKey);
    } else if (hadChecks) {
        m_defaults.remove(legacyAutomaticChecksKey);
        m_defaults.remove(legacyAutomaticDownloadsKey);
    }
    // Set even when no old key was found, so later starts return at the top.
    m_defaults.set(legacySettingsMigrationKey, true);
}

QString UpdateManager::lastCheckedText() const {
    const auto& date = lastCheckedDate.value();
    if (!date)
        return QStringLiteral("Never");
    // As the notes prompt dates a meeting.
    return MediumDateFormatter::text(*date);
}

void UpdateManager::checkForUpdatesNow() {
    m_updater->checkForUpdates();
    // Notes when the user asked, not when the answer came, so a check that fails later moves the
    // date as well; scheduled checks do not touch it.
    lastCheckedDate = QDateTime::currentDateTime();
}
