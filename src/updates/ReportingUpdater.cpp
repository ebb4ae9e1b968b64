/*
 * Reads and writes both flags directly in the settings and caches neither, so a change made there
 * shows at the next call; a flag that was never stored reads as off.
 */
#include "ReportingUpdater.h"

#include "platform/UserDefaults.h"

namespace {
// UpdaterSettings.cpp spells out the same two keys, so they have to be changed together.
const QString checksKey = QStringLiteral("updates.automaticallyChecks");
const QString downloadsKey = QStringLiteral("updates.automaticallyDownloads");
} // namespace

ReportingUpdater::ReportingUpdater(UserDefaults& defaults, QObject* parent) : Updater(parent), m_defaults(defaults) {}

bool ReportingUpdater::automaticallyChecksForUpdates() const {
    return m_defaults.boolean(checksKey).value_or(false);
}

void ReportingUpdater::setAutomaticallyChecksForUpdates(bool enabled) {
    m_defaults.set(checksKey, enabled);
}

bool ReportingUpdater::automaticallyDownloadsUpdates() const {
    return m_defaults.boolean(downloadsKey).value_or(false);
}

void ReportingUpdater::setAutomaticallyDownloadsUpdates(bool enabled) {
    m_defaults.set(downloadsKey, enabled);
}
