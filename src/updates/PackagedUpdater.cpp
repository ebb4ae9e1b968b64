#include "PackagedUpdater.h"

#include "platform/UserDefaults.h"

namespace {
const QString checksKey = QStringLiteral("updates.automaticallyChecks");
const QString downloadsKey = QStringLiteral("updates.automaticallyDownloads");
} // namespace

PackagedUpdater::PackagedUpdater(UserDefaults& defaults, QObject* parent) : Updater(parent), m_defaults(defaults) {}

bool PackagedUpdater::automaticallyChecksForUpdates() const { return m_defaults.boolean(checksKey).value_or(false); }
void PackagedUpdater::setAutomaticallyChecksForUpdates(bool enabled) { m_defaults.set(checksKey, enabled); }
bool PackagedUpdater::automaticallyDownloadsUpdates() const { return m_defaults.boolean(downloadsKey).value_or(false); }
void PackagedUpdater::setAutomaticallyDownloadsUpdates(bool enabled) { m_defaults.set(downloadsKey, enabled); }

void PackagedUpdater::checkForUpdates() {
    emit checkFinished(QStringLiteral("This copy of BrindleQuorum gets its updates from the package it was installed "
                                      "with. Use your system's package manager to update it."));
}
