/*
 * Tests provider keys, discovers LM Studio models and holds the results for display. The provider
 * test and the discovery share one result and are told apart by a number from beginCheck(); an
 * answer counts only while its number equals m_latestCheck. The transcription key test has its own
 * flags and takes no number. Successful outcomes post APISettingsChanged after the values are set.
 */
#include "ProviderChecks.h"

#include "DelayedTask.h"
#include "ProviderConnectionTester.h"

#include "ai/OpenAIManager.h"
#include "ai/ProviderTraits.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"

#include <algorithm>

ProviderChecks::ProviderChecks(OpenAIManager& manager, const ProviderConnectionTester& tester,
                               NotificationCenter& center, SingleShotTimer::Factory timers, QObject* parent)
    : QObject(parent), m_manager(manager), m_tester(tester), m_center(center), m_timers(std::move(timers)) {}

ProviderChecks::~ProviderChecks() = default;

void ProviderChecks::runProviderTest() {
    // Kept for the callback, which compares it with the provider selected when the answer arrives.
    const APIProvider provider = m_manager.selectedProvider();
    const quint64 check = beginCheck();
    if (provider == APIProvider::lmStudio)
        return discoverLMStudioModels(check, Failures::shown);
    // A provider that needs no key is tested with an empty one.
    const QString key =
        ProviderTraits::of(provider).needsKey ? m_manager.credentialProperty(provider)->value() : QString();
    m_tester.testAPIKey(provider, key, this, [this, check, provider](bool success, const QString& message) {
        // The answer concerns a provider no longer selected, so it ends the testing state without
        // showing a result.
        if (m_manager.selectedProvider() != provider)
            return dropCheck(check);
        finishCheck(check, success, message);
    });
}

void ProviderChecks::testTranscriptionAPIKey() {
    isTestingTranscriptionAPIKey = true;
    showTranscriptionAPIKeyTestResult = false;
    m_tester.testAPIKey(APIProvider::openAI, m_manager.m_apiKey(), this,
                        [this](bool success, const QString& message) { applyTranscriptionKeyTestResult(success, message); });
}

void ProviderChecks::applyAPIKeyTestResult(bool success, const QString& message) {
    isTestingAPIKey = false;
    apiKeyValid = success;
    showAPIKeyTestResult = true;
    apiKeyTestMessage = message;
    if (success)
        m_center.post(CommandNames::APISettingsChanged);
}

void ProviderChecks::applyTranscriptionKeyTestResult(bool success, const QString& message) {
    isTestingTranscriptionAPIKey = false;
    transcriptionAPIKeyValid = success;
    showTranscriptionAPIKeyTestResult = true;
    transcriptionAPIKeyTestMessage = message;
    // Both panes test the same OpenAI key.
    if (m_manager.selectedProvider() == APIProvider::openAI) {
        apiKeyValid = success;
        showAPIKeyTestResult = true;
        apiKeyTestMessage = message;
    }
    if (success)
        m_center.post(CommandNames::APISettingsChanged);
}

void ProviderChecks::applyLMStudioModelOptions(const QList<SummaryModelOption>& options) {
    lmStudioModelOptions = options;
    const QString selected = m_manager.lmStudioModelName().trimmed();
    // A stored model that is still offered is kept; otherwise the first one is taken. With options
    // a and b, a stored b stays and a stored c becomes a; an empty list clears the name.
    if (std::any_of(options.begin(), options.end(), [&](const auto& option) { return option.id == selected; }))
        return;
    m_manager.lmStudioModelName = options.isEmpty() ? QString() : options.first().id;
}

// Hides the results only; the valid flags and messages keep their last values.
void ProviderChecks::hideCredentialTestResults(APIProvider provider, bool includeAIResult) {
    if (includeAIResult)
        showAPIKeyTestResult = false;
    if (provider == APIProvider::openAI)
        showTranscriptionAPIKeyTestResult = false;
}

void ProviderChecks::scheduleLMStudioDiscovery(std::chrono::milliseconds delay) {
    // Restarts the delay, so a burst of calls leads to one discovery. A request already sent is
    // bound to this object, not to the task, and is judged when its answer arrives.
    m_lmStudioValidationTask.reset();
    if (m_manager.selectedProvider() != APIProvider::lmStudio)
        return clearLMStudioDiscovery();
    // The check number is taken when the delay ends, so a waiting discovery does not displace a
    // test that is still running.
    m_lmStudioValidationTask = std::make_unique<DelayedTask>(
        delay, [this](DelayedTask&) { discoverLMStudioModels(beginCheck(), Failures::silent); }, m_timers);
}

void ProviderChecks::clearLMStudioDiscovery() {
    m_lmStudioValidationTask.reset();
    lmStudioModelOptions = QList<SummaryModelOption>();
}

// Unlike clearLMStudioDiscovery(), keeps the model options found so far.
void ProviderChecks::cancelLMStudioDiscovery() {
    m_lmStudioValidationTask.reset();
}

bool ProviderChecks::isLMStudioDiscoveryWaiting() const {
    return m_lmStudioValidationTask && m_lmStudioValidationTask->isWaiting();
}

// Raising the number orphans a running check: if check 4 is under way, the counter becomes 5 and
// the answer to 4 is ignored.
void ProviderChecks::providerChanged() {
    ++m_latestCheck;
    isTestingAPIKey = false;
}

quint64 ProviderChecks::beginCheck() {
    isTestingAPIKey = true;
    showAPIKeyTestResult = false;
    return ++m_latestCheck;
}

void ProviderChecks::finishCheck(quint64 check, bool success, const QString& message) {
    // A newer check runs and will report.
    if (check != m_latestCheck)
        return;
    applyAPIKeyTestResult(success, message);
}

// An outdated check must not switch off the testing state of the newer one.
void ProviderChecks::dropCheck(quint64 check) {
    if (check == m_latestCheck)
        isTestingAPIKey = false;
}

void ProviderChecks::discoverLMStudioModels(quint64 check, Failures failures) {
    // Base address and token are remembered as sent, so the answer can be matched against the
    // settings in force when it arrives.
    const QString baseString = m_tester.lmStudioBaseString();
    const QString token = m_manager.lmStudioAPIToken().trimmed();
    m_tester.fetchLMStudioModels(
        baseString, token, this, [this, check, failures, baseString, token](Result<QList<SummaryModelOption>> result) {
            const bool stale = m_manager.selectedProvider() != APIProvider::lmStudio ||
                               m_tester.lmStudioBaseString() != baseString ||
                               m_manager.lmStudioAPIToken().trimmed() != token;
            if (stale)
                return dropCheck(check);
            if (check != m_latestCheck)
                return;
            if (result) {
                // Applied before the result, so that listeners to the notification posted next
                // find the model name already updated.
                applyLMStudioModelOptions(result.value());
                return applyAPIKeyTestResult(true, ProviderConnectionTester::lmStudioDiscoveryMessage(
                                                       result.value().size()));
            }
            // The options go, but the stored model name stays, so a server that is briefly
            // unreachable does not lose the user's choice.
            lmStudioModelOptions = QList<SummaryModelOption>();
            if (failures == Failures::shown)
                return applyAPIKeyTestResult(false, result.error().description);
            // A silent failure only ends the testing state; beginCheck() has already hidden the
            // previous result, and apiKeyValid keeps its value.
            isTestingAPIKey = false;
        });
}
