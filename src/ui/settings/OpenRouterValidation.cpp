/*
 * Runs one delayed check of the stored model id and publishes its progress and outcome. Scheduling
 * reads the settings from the manager and puts the request into a DelayedTask; the catalogue's
 * answer returns through applyModelValidationResult(). Scheduling and clearing both go through
 * cancelOpenRouterValidation() first, so a new check replaces the one before it.
 */
#include "OpenRouterValidation.h"

#include "ConnectivityMonitor.h"
#include "DelayedTask.h"

#include "ai/OpenAIManager.h"
#include "ai/OpenRouterModelCatalog.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"

OpenRouterValidation::OpenRouterValidation(OpenAIManager& manager, OpenRouterModelCatalog& catalog,
                                           ConnectivityMonitor& connectivity, NotificationCenter& center,
                                           SingleShotTimer::Factory timers, QObject* parent)
    : QObject(parent), m_manager(manager), m_catalog(catalog), m_connectivity(connectivity), m_center(center),
      m_timers(std::move(timers)) {}

// Defined here because destroying the unique_ptr needs the complete DelayedTask, which the header
// only declares.
OpenRouterValidation::~OpenRouterValidation() = default;

void OpenRouterValidation::scheduleOpenRouterValidation(bool resetResult, std::chrono::milliseconds delay) {
    cancelOpenRouterValidation();
    if (m_manager.selectedProvider() != APIProvider::openRouter)
        return clearOpenRouterValidation();
    const QString modelId = m_manager.openRouterModelName().trimmed();
    const QString key = m_manager.openRouterApiKey().trimmed();
    if (modelId.isEmpty())
        return clearOpenRouterValidation();
    if (resetResult) {
        showModelTestResult = false;
        modelCompatValid = false;
        modelTestMessage = QString();
    }
    // No task is made here, but unless `resetResult` was set the last outcome stays visible.
    if (!m_connectivity.isConnected() || key.isEmpty())
        return;
    const QString siteUrl = m_manager.openRouterSiteUrl().trimmed();
    const QString siteName = m_manager.openRouterSiteName().trimmed();
    // Model id, key and site details are captured by value, so edits made during the delay do not
    // reach this check.
    m_openRouterModelValidationTask = std::make_unique<DelayedTask>(
        delay,
        [this, modelId, key, siteUrl, siteName](DelayedTask& task) {
            // Set when the delay has run out, not on scheduling: a waiting check does not count as
            // testing.
            isTestingModelCompat = true;
            showModelTestResult = false;
            m_catalog.validateOpenRouterModel(modelId, key, siteUrl, siteName, &task,
                                              [this](OpenRouterModelCatalog::Validation outcome) {
                                                  applyModelValidationResult(outcome.valid, outcome.message);
                                              });
        },
        m_timers);
}

void OpenRouterValidation::clearOpenRouterValidation() {
    cancelOpenRouterValidation();
    modelCompatValid = false;
    showModelTestResult = false;
    modelTestMessage = QString();
}

void OpenRouterValidation::cancelOpenRouterValidation() {
    m_openRouterModelValidationTask.reset();
    isTestingModelCompat = false;
}

// Leaves the task in place, so isValidationScheduled() stays true after the outcome until the task
// is reset.
void OpenRouterValidation::applyModelValidationResult(bool valid, const QString& message) {
    isTestingModelCompat = false;
    modelCompatValid = valid;
    showModelTestResult = true;
    modelTestMessage = message;
    if (valid)
        m_center.post(CommandNames::APISettingsChanged);
}
