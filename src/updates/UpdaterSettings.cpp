/*
 * Passes both flags straight through to the settings, under the same keys as ReportingUpdater.cpp,
 * so over one UserDefaults each class sees what the other wrote. A flag that was never stored
 * reads as off.
 */
#include "UpdaterSettings.h"

#include "platform/UserDefaults.h"

namespace {
const QString checksKey = QStringLiteral("updates.automaticallyChecks");
const QString downloadsKey = QStringLiteral("updates.automaticallyDownloads");
} // namespace

bool UpdaterSettings::automaticallyChecksForUpdates() const {
    return m_defaults.boolean(checksKey).value_or(false);
}
void UpdaterSettings::setAutomaticallyChecksForUpdates(bool enabled) {
    m_defaults.set(checksKey, enabled);
}
bool UpdaterSettings::automaticallyDownloadsUpdates() const {
    return m_defaults.boolean(downloadsKey).value_or(false);
}
void UpdaterSettings::setAutomaticallyDownloadsUpdates(bool enabled) {
    m_defaults.set(downloadsKey, enabled);
}
