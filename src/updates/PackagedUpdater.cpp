/*
 * Answers a check at once and without any network request: checkForUpdates fills an outcome with a
 * fixed message and emits it before it returns, so receivers have to be connected beforehand.
 */
#include "PackagedUpdater.h"

const QString PackagedUpdater::managedByPackageMessage = QStringLiteral(
    "This copy of BrindleQuorum gets its updates from the package it was installed with. Use your "
    "system's package manager to update it.");

PackagedUpdater::PackagedUpdater(UserDefaults& defaults, QObject* parent)
    : ReportingUpdater(defaults, parent) {}

void PackagedUpdater::checkForUpdates() {
    UpdateCheckOutcome outcome;
    outcome.kind = UpdateCheckOutcome::Kind::managedByPackage;
    outcome.message = managedByPackageMessage;
    emit checkFinished(outcome);
}
