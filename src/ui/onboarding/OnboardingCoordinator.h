#pragma once

#include "OnboardingServices.h"
#include "OnboardingStep.h"

#include "ai/APIProvider.h"
#include "ai/SummaryModelOption.h"
#include "ai/SummaryProviderConfiguration.h"
#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OpenAIManager;
class PermissionsManager;

// The model behind the first-run onboarding: the step on screen and the walk
// through welcome, permissions, AI provider and completion (the permissions
// step is skipped while both permissions are in place), the data folder, the
// end of the onboarding in the stored settings, and the AI step's state: the
// key being typed, the outcome of the selected provider's check and LM
// Studio's models.
//
// Completing stores the data folder and then marks the onboarding complete,
// which makes the window show the main view. Main thread only; late results of
// checks are dropped once the coordinator is gone.
class OnboardingCoordinator : public QObject, public ObservableObject {
    Q_OBJECT
public:
    // Told once, on the main thread, after the fields are updated: whether the provider passed.
    using Completion = std::function<void(bool passed)>;

    // A key's format check reports after this long.
    static constexpr std::chrono::milliseconds keyCheckDelay{1000};

    // `services.permissionsManager` outlives the coordinator.
    explicit OnboardingCoordinator(OnboardingServices services, QObject* parent = nullptr);
    ~OnboardingCoordinator() override;

    Published<OnboardingStep> currentStep{*this, OnboardingStep::welcome};
    // The key typed in the AI step.
    Published<QString> apiKey{*this};
    // The application's data folder.
    Published<std::optional<QString>> dataStoragePath{*this};
    // The selected provider's key or server passed its check.
    Published<bool> apiKeyValidated{*this, false};
    Published<bool> isValidatingAPIKey{*this, false};
    // Why the last check failed; empty when it did not.
    Published<QString> apiKeyErrorMessage{*this};
    Published<bool> lmStudioInstalled{*this, false};
    Published<bool> lmStudioServerReachable{*this, false};
    Published<QList<SummaryModelOption>> lmStudioAvailableModels{*this};
    Published<bool> isOnboardingComplete{*this, false};

    // The permissions the onboarding asks for, handed in with the services.
    PermissionsManager& permissionsManager() const { return m_services.permissionsManager; }
    OpenAIManager& openAIManager() const { return m_services.openAIManager; }
    const OnboardingServices& services() const { return m_services; }

    // Moves forward; past the last step it completes the onboarding.
    void nextStep();
    // Moves back; before the first step it does nothing.
    void previousStep();
    // Shows the step, except a permissions step that is already satisfied.
    void goToStep(OnboardingStep step);
    void completeOnboarding();
    // Starts over for a first-time user.
    void resetOnboarding();
    // Prepares the flow for a user who completed it before.
    void prepareForReturningUser();
    // Creates the default data folder in the documents folder and records it.
    void setupDefaultStoragePath();
    // The microphone (by its flag, or else the platform's status) and system audio.
    bool permissionsGranted() const;

    // Makes the provider the selected one and resets the AI step's state.
    void selectProvider(APIProvider provider);
    // The key the provider settings hold for the provider, untrimmed.
    QString storedAPIKey(APIProvider provider) const;
    // Where a local server is asked; nothing when its address is not a server address.
    std::optional<SummaryProviderConfiguration> providerConfiguration(APIProvider provider) const;
    // The AI step's check of the selected provider, whatever its kind.
    void validateSelectedProvider(Completion completion);
    // The format check of an OpenAI or OpenRouter key.
    void validateAPIKey(Completion completion);
    // Whether the on-device model is available; only with `reportsResult` does it set the outcome.
    void checkAppleIntelligence(bool reportsResult, Completion completion);
    // Brings LM Studio's state and the step's state up to date for the selected provider.
    void refreshProviderState();
    // Keeps the chosen LM Studio model when it is listed, else takes the first listed one.
    void pickLMStudioModel(const QList<SummaryModelOption>& models);
    // Keeps the Ollama model the user named, else takes the first listed one;
    // false when the server lists none, as it then has no model to write notes with.
    bool pickOllamaModel(const QList<SummaryModelOption>& models);
    // The AI step's primary button. "Skip" (a cloud provider) goes on to the
    // completion with or without a key; "Continue" goes on to the next step.
    // For Ollama, until a check has passed, it checks first, so a model the
    // server lists is chosen: the first failure keeps the step with the
    // check's reason on screen; a later Continue goes on all the same, since
    // the user has read why and can set Ollama up in Settings later.
    void continueFromProviderStep();

    // "sk-" followed by enough characters for 40 in all, counted as the user sees them.
    static bool isWellFormedKey(const QString& key);

private:
    std::optional<OnboardingStep> nextAvailableStep(OnboardingStep step, int delta) const;
    void setupSubscriptions();
    void loadSelectedProviderKey();
    void checkLocalServer(const SummaryProviderConfiguration& configuration, APIProvider provider, bool reportsResult,
                          Completion completion);
    // Looks LM Studio up off the main thread, then sets lmStudioInstalled.
    void refreshLMStudioInstalled();
    // A check of a local server or of the on-device model starts; the answers
    // of the checks started before it are dropped, so an older, slower answer
    // neither ends the checking state nor overwrites the newer one's.
    quint64 beginProviderCheck();
    // Whether `check` is the latest one; ends the checking state when it is.
    bool endProviderCheck(quint64 check);
    // No check of this provider is needed: any running one is dropped.
    void dropProviderCheck();

    OnboardingServices m_services;
    // Lets a background read of the on-device model end before the services
    // it reads from go with this coordinator.
    struct BackgroundReads;
    std::shared_ptr<BackgroundReads> m_backgroundReads;
    // The provider refreshProviderState last looked at.
    std::optional<APIProvider> m_checkedProvider;
    quint64 m_latestProviderCheck = 0;
    bool m_providerCheckRunning = false;
    // Continue on the AI step has shown why Ollama can't write notes yet.
    bool m_toldOllamaCannotWrite = false;
    std::vector<Subscription> cancellables;
};
