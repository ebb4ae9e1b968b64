#pragma once

#include "platform/Subscription.h"

#include <QObject>

#include <vector>

class ConnectivityMonitor;
class OpenAIManager;
class OpenRouterValidation;
class ProviderChecks;

// How the settings screen answers edits of the AI settings and changes of the
// network: the OpenRouter model check 0.6 s after the model id or key changed,
// the LM Studio discovery 0.4 s after its address or token changed, both at
// once when their provider is chosen (and cleared when another is), and the
// model check ended offline and restarted online. Values held at construction
// start nothing. Main thread only.
class SettingsReactions : public QObject {
    Q_OBJECT
public:
    SettingsReactions(OpenAIManager& manager, ConnectivityMonitor& connectivity, ProviderChecks& providerChecks,
                      OpenRouterValidation& openRouterValidation, QObject* parent = nullptr);
    ~SettingsReactions() override;

    // The screen came on: checks the OpenRouter model and LM Studio at once.
    void appear();
    // The screen went away: cancels the waiting and running checks.
    void disappear();

private:
    ProviderChecks& m_providerChecks;
    OpenRouterValidation& m_openRouterValidation;
    std::vector<Subscription> m_subscriptions;
};
