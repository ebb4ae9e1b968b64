/*
 * Turns changes of the published AI settings and of the network state into calls on two checkers
 * held by reference, which must outlive this object. The constructor does the wiring: each watched
 * value gets a handler that schedules, clears or cancels a check, and the subscriptions are kept
 * in m_subscriptions. The settings screen calls appear and disappear as it is shown and hidden.
 */
#include "SettingsReactions.h"

#include "ConnectivityMonitor.h"
#include "OpenRouterValidation.h"
#include "ProviderChecks.h"
#include "PublishedChanges.h"

#include "ai/OpenAIManager.h"

using namespace std::chrono_literals;

namespace {
// Used for edits alone, so that a check waits for typing to pause; the other triggers pass 0ms.
constexpr auto openRouterDelay = 600ms;
constexpr auto lmStudioDelay = 400ms;
} // namespace

SettingsReactions::SettingsReactions(OpenAIManager& manager, ConnectivityMonitor& connectivity,
                                     ProviderChecks& providerChecks, OpenRouterValidation& openRouterValidation,
                                     QObject* parent)
    : QObject(parent), m_providerChecks(providerChecks), m_openRouterValidation(openRouterValidation) {
    // An edit passes true as the first argument, while the provider change, the reconnect and
    // appear pass false.
    const auto validateLater = [this](const QString&) {
        m_openRouterValidation.scheduleOpenRouterValidation(true, openRouterDelay);
    };
    const auto discoverLater = [this](const QString&) { m_providerChecks.scheduleLMStudioDiscovery(lmStudioDelay); };
    m_subscriptions.push_back(onChange<QString>(manager.openRouterModelName, this, validateLater));
    m_subscriptions.push_back(onChange<QString>(manager.openRouterApiKey, this, validateLater));
    m_subscriptions.push_back(onChange<QString>(manager.lmStudioBaseURL, this, discoverLater));
    m_subscriptions.push_back(onChange<QString>(manager.lmStudioAPIToken, this, discoverLater));
    // Choosing openRouter schedules its validation and clears the LM Studio discovery, lmStudio
    // does the reverse, and any other provider clears both.
    m_subscriptions.push_back(onChange<APIProvider>(manager.selectedProvider, this, [this](APIProvider provider) {
        m_providerChecks.providerChanged();
        if (provider == APIProvider::openRouter)
            m_openRouterValidation.scheduleOpenRouterValidation(false, 0ms);
        else
            m_openRouterValidation.clearOpenRouterValidation();
        if (provider == APIProvider::lmStudio)
            m_providerChecks.scheduleLMStudioDiscovery(0ms);
        else
            m_providerChecks.clearLMStudioDiscovery();
    }));
    // Connectivity drives the OpenRouter check alone and leaves the LM Studio discovery as it is.
    // Going offline cancels the check, where choosing another provider clears it.
    m_subscriptions.push_back(onChange<bool>(connectivity.isConnected, this, [this](bool connected) {
        if (connected)
            m_openRouterValidation.scheduleOpenRouterValidation(false, 0ms);
        else
            m_openRouterValidation.cancelOpenRouterValidation();
    }));
}

SettingsReactions::~SettingsReactions() = default;

// The selected provider is not looked at here, so both checks are scheduled whichever one it is.
void SettingsReactions::appear() {
    m_openRouterValidation.scheduleOpenRouterValidation(false, 0ms);
    m_providerChecks.scheduleLMStudioDiscovery(0ms);
}

void SettingsReactions::disappear() {
    m_openRouterValidation.cancelOpenRouterValidation();
    m_providerChecks.cancelLMStudioDiscovery();
}
