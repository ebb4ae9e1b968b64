/*
 * Moves the user through the setup steps, checks the selected AI provider and sets the storage
 * folder, publishing the results through properties. Checks of local servers and the on-device
 * model share one counter: beginProviderCheck() hands out a number and endProviderCheck() accepts
 * only the newest, so an overtaken answer is dropped and its completion gets false. Key checks run
 * on a timer instead and compare the key itself. Slow lookups run on a thread pool and report back
 * through main-thread callbacks.
 */
#include "OnboardingCoordinator.h"

#include "OnboardingSettings.h"
#include "ProviderKind.h"

#include "ai/AppleIntelligenceService.h"
#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "ai/ProviderTraits.h"
#include "audio/PermissionsManager.h"
#include "platform/MainThread.h"
#include "platform/MainThreadCallback.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/ThreadPool.h"
#include "platform/UserDefaults.h"
#include "ui/components/Graphemes.h"

#include <QDir>

#include <mutex>
#include <utility>

// Held by shared_ptr in both the coordinator and its pool task, so the mutex and the flag still
// exist for a task that starts after the coordinator is gone.
struct OnboardingCoordinator::BackgroundReads {
    // Held by a read while it runs, and by the coordinator as it goes.
    std::mutex mutex;
    // Read and written under the mutex; a task that finds it true does not touch the on-device
    // model.
    bool ownerGone = false;
};

OnboardingCoordinator::OnboardingCoordinator(OnboardingServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_backgroundReads(std::make_shared<BackgroundReads>()) {
    loadSelectedProviderKey();
    setupSubscriptions();
    setupDefaultStoragePath();
    permissionsManager().refreshPermissions();
    // For a cloud provider this leaves the mark set by loadSelectedProviderKey() in place.
    refreshProviderState();
}

OnboardingCoordinator::~OnboardingCoordinator() {
    // Waits for an on-device read in progress, which uses a model reached through m_services. A
    // read that gets the lock later sees the flag and does nothing.
    std::lock_guard lock(m_backgroundReads->mutex);
    m_backgroundReads->ownerGone = true;
    cancellables.clear();
}

void OnboardingCoordinator::setupSubscriptions() {
    // Views watching only the coordinator redraw when a permission changes.
    cancellables.push_back(
        permissionsManager().subscribeWillChange([this] { MainThread::post(this, [this] { sendObjectWillChange(); }); }));
    // A provider chosen elsewhere, such as in the settings. One chosen here, and
    // the one selected as the coordinator is made, are checked already.
    cancellables.push_back(openAIManager().selectedProvider.subscribe([this](APIProvider) {
        // selectProvider() assigns the provider before refreshProviderState() records it in
        // m_checkedProvider. Comparing on the spot would see a mismatch and refresh twice; the
        // posted comparison runs after both.
        MainThread::post(this, [this] {
            if (openAIManager().selectedProvider() != m_checkedProvider)
                refreshProviderState();
        });
    }));
}

// Only the key of the provider that is selected, and only a cloud provider's.
void OnboardingCoordinator::loadSelectedProviderKey() {
    const APIProvider provider = openAIManager().selectedProvider();
    if (!ProviderKind::isCloud(provider))
        return;
    // A stored key counts as validated without another format check. If there is none, both
    // properties keep their values.
    if (const auto key = openAIManager().apiKey(provider)) {
        apiKey = *key;
        apiKeyValidated = true;
    }
}

bool OnboardingCoordinator::permissionsGranted() const {
    const bool microphone =
        permissionsManager().microphonePermissionGranted() ||
        m_services.microphoneAuthorization.authorizationStatus() == MicrophoneAuthorization::Status::authorized;
    return microphone && permissionsManager().systemAudioPermissionGranted();
}

std::optional<OnboardingStep> OnboardingCoordinator::nextAvailableStep(OnboardingStep step, int delta) const {
    // The loop ends in either direction when fromRawValue() has no step for the index. Were
    // permissions at raw value 2 and already granted, going forward from 1 would give 3.
    for (int index = OnboardingSteps::rawValue(step) + delta; const auto next = OnboardingSteps::fromRawValue(index);
         index += delta) {
        if (*next != OnboardingStep::permissions || !permissionsGranted())
            return next;
    }
    return std::nullopt;
}

void OnboardingCoordinator::nextStep() {
    // Running out of steps going forward finishes the onboarding, whereas previousStep() then
    // stays where it is.
    if (const auto next = nextAvailableStep(currentStep(), +1))
        currentStep = *next;
    else
        completeOnboarding();
}

void OnboardingCoordinator::previousStep() {
    if (const auto previous = nextAvailableStep(currentStep(), -1))
        currentStep = *previous;
}

void OnboardingCoordinator::goToStep(OnboardingStep step) {
    // Asking for the permissions step once everything is granted lands on the step after it.
    if (step == OnboardingStep::permissions && permissionsGranted())
        currentStep = nextAvailableStep(OnboardingStep::permissions, +1).value_or(OnboardingStep::apiKey);
    else
        currentStep = step;
}

void OnboardingCoordinator::completeOnboarding() {
    if (!dataStoragePath())
        setupDefaultStoragePath();
    if (const auto path = dataStoragePath())
        m_services.defaults.set(OnboardingSettings::dataStoragePathKey, *path);
    // The path and this flag are stored before isOnboardingComplete changes, so code reacting to
    // that property finds the defaults already written.
    m_services.defaults.set(OnboardingSettings::onboardingCompleteKey, true);
    isOnboardingComplete = true;
}

void OnboardingCoordinator::resetOnboarding() {
    currentStep = OnboardingStep::welcome;
    // Empties the key held here; the stored credential is not touched.
    apiKey = QString();
    setupDefaultStoragePath();
    apiKeyValidated = false;
    m_services.defaults.set(OnboardingSettings::onboardingCompleteKey, false);
    refreshProviderState();
}

void OnboardingCoordinator::prepareForReturningUser() {
    loadSelectedProviderKey();
    setupDefaultStoragePath();
    refreshProviderState();
}

// The default folder always replaces a stored one; a stored path is used only
// when there is no documents folder.
void OnboardingCoordinator::setupDefaultStoragePath() {
    if (const auto documents = m_services.documentsFolder()) {
        const QString folder = QDir(*documents).filePath(QStringLiteral("BrindleQuorum"));
        // A folder that cannot be made now is still the one to use.
        QDir().mkpath(folder);
        m_services.defaults.set(OnboardingSettings::dataStoragePathKey, folder);
        dataStoragePath = folder;
    }
    // With a documents folder this reads back the value just written. With neither a folder nor a
    // stored path, dataStoragePath keeps its value.
    if (const auto stored = m_services.defaults.string(OnboardingSettings::dataStoragePathKey))
        dataStoragePath = *stored;
}

void OnboardingCoordinator::selectProvider(APIProvider provider) {
    // Choosing the same provider again keeps a typed key, its mark and its message.
    if (openAIManager().selectedProvider() == provider)
        return;
    // Must come before refreshProviderState(), which reads the selected provider back to decide
    // what to check.
    openAIManager().selectedProvider = provider;
    apiKey = storedAPIKey(provider);
    apiKeyValidated = false;
    apiKeyErrorMessage = QString();
    refreshProviderState();
}

QString OnboardingCoordinator::storedAPIKey(APIProvider provider) const {
    const auto* credential = openAIManager().credentialProperty(provider);
    // A provider without a credential property yields an empty key.
    return credential ? credential->value() : QString();
}

std::optional<SummaryProviderConfiguration> OnboardingCoordinator::providerConfiguration(APIProvider provider) const {
    auto configuration = openAIManager().defaultConfiguration(provider);
    // The default configuration gets the model name currently set for the provider. If there is no
    // configuration, none is returned, and validateSelectedProvider() reports that as an invalid
    // URL.
    if (configuration)
        configuration->modelName = openAIManager().modelName(provider);
    return configuration;
}

void OnboardingCoordinator::validateSelectedProvider(Completion completion) {
    const APIProvider provider = openAIManager().selectedProvider();
    const auto& traits = ProviderTraits::of(provider);
    if (traits.isLocalServer()) {
        apiKeyValidated = false;
        apiKeyErrorMessage = QString();
        const auto configuration = providerConfiguration(provider);
        if (!configuration) {
            // Retires any check still running, whose late answer would otherwise replace the
            // message set next.
            dropProviderCheck();
            apiKeyErrorMessage = QStringLiteral("The local server URL is invalid.");
            completion(false);
            return;
        }
        checkLocalServer(*configuration, provider, true, std::move(completion));
        return;
    }
    if (traits.runsOnDevice)
        return checkAppleIntelligence(true, std::move(completion));
    validateAPIKey(std::move(completion));
}

bool OnboardingCoordinator::isWellFormedKey(const QString& key) {
    // The prefix counts towards the length: "sk-" with 37 more characters makes 40 and passes,
    // with 36 it fails.
    return key.startsWith(QLatin1String("sk-")) && Graphemes::count(key) >= 40;
}

// The result is for the key that was checked: a key edited or deleted while
// the check ran is neither stored nor marked, and the outcome is dropped.
void OnboardingCoordinator::validateAPIKey(Completion completion) {
    if (apiKey().isEmpty()) {
        apiKeyErrorMessage = QStringLiteral("API key cannot be empty");
        apiKeyValidated = false;
        completion(false);
        return;
    }
    isValidatingAPIKey = true;
    const APIProvider provider = openAIManager().selectedProvider();
    const QString checkedKey = apiKey();
    // The verdict is settled here; the timer merely delays showing it, so the busy state lasts for
    // keyCheckDelay.
    const bool passes = isWellFormedKey(checkedKey);
    SingleShotTimer* check = m_services.timers(this);
    connect(check, &SingleShotTimer::timeout, this,
            [this, check, provider, checkedKey, passes, completion = std::move(completion)] {
                // Deletion is deferred because the timer is still emitting the signal that runs
                // this lambda.
                check->deleteLater();
                isValidatingAPIKey = false;
                if (apiKey() != checkedKey) {
                    apiKeyValidated = false;
                    apiKeyErrorMessage = QString();
                    completion(false);
                    return;
                }
                apiKeyValidated = passes;
                if (!passes) {
                    apiKeyErrorMessage =
                        QStringLiteral("Invalid %1 API key format. Must start with 'sk-' and be at least 40 "
                                       "characters.")
                            .arg(APIProviders::rawValue(provider));
                    completion(false);
                    return;
                }
                apiKeyErrorMessage = QString();
                // The key goes to the provider captured at the start, and is stored before the
                // completion can move the flow on.
                openAIManager().credentialProperty(provider)->set(checkedKey);
                completion(true);
            });
    check->start(keyCheckDelay);
}

void OnboardingCoordinator::checkLocalServer(const SummaryProviderConfiguration& configuration, APIProvider provider,
                                             bool reportsResult, Completion completion) {
    const quint64 check = beginProviderCheck();
    m_services.summaryService.fetchAvailableModels(
        configuration, this,
        [this, check, provider, reportsResult,
         completion = std::move(completion)](Result<QList<SummaryModelOption>> models) {
            // A newer check owns the state by now, so nothing is written, but the caller still
            // gets its answer.
            if (!endProviderCheck(check))
                return completion(false);
            refreshLMStudioInstalled();
            if (provider == APIProvider::lmStudio) {
                lmStudioServerReachable = models.ok();
                // A failed request empties the list, so models from an earlier answer are not
                // offered. The chosen name stays, since picking needs a list.
                lmStudioAvailableModels = models ? models.value() : QList<SummaryModelOption>();
                if (models)
                    pickLMStudioModel(models.value());
            }
            // Notes need a model: a server that answers but offers none does not pass.
            const bool modelChosen = !models || provider != APIProvider::ollama || pickOllamaModel(models.value());
            // A quiet check, such as the one refreshProviderState() starts for LM Studio, updates
            // the server state but leaves the mark and the message alone.
            if (reportsResult) {
                apiKeyValidated = models.ok() && modelChosen;
                apiKeyErrorMessage = !models       ? models.error().description
                                     : modelChosen ? QString()
                                                   : QStringLiteral("Ollama is running but has no models yet. Pull "
                                                                    "one with \u201Collama pull\u201D, then check again.");
            }
            completion(models.ok() && modelChosen);
        });
}

void OnboardingCoordinator::checkAppleIntelligence(bool reportsResult, Completion completion) {
    const quint64 check = beginProviderCheck();
    if (reportsResult) {
        apiKeyValidated = false;
        apiKeyErrorMessage = QString();
    }
    const auto done = mainThreadCallback<std::optional<QString>>(
        this,
        [this, check, reportsResult, completion = std::move(completion)](const std::optional<QString>& unavailable) {
            if (!endProviderCheck(check))
                return completion(false);
            if (reportsResult) {
                // The optional carries the reason the model is unavailable, so an empty one means
                // the check passed.
                apiKeyValidated = !unavailable;
                apiKeyErrorMessage = unavailable.value_or(QString());
            }
            completion(!unavailable);
        });
    // The task captures the model's address and the shared lock, not the coordinator. It holds the
    // lock for the whole read, which is what makes the destructor wait.
    ThreadPool::runUtility([done, model = &m_services.onDeviceModel, reads = m_backgroundReads] {
        std::lock_guard lock(reads->mutex);
        if (!reads->ownerGone)
            done(AppleIntelligenceService::unavailableMessage(*model));
    });
}

void OnboardingCoordinator::refreshLMStudioInstalled() {
    const auto done = mainThreadCallback<bool>(this, [this](bool installed) { lmStudioInstalled = installed; });
    // The lookup is copied into the task, so it needs nothing from the coordinator. An empty
    // function counts as not installed.
    ThreadPool::runUtility([done, lookup = m_services.isLMStudioInstalled] { done(lookup && lookup()); });
}

void OnboardingCoordinator::refreshProviderState() {
    refreshLMStudioInstalled();
    const APIProvider provider = openAIManager().selectedProvider();
    // Recorded before any check starts, so the selectedProvider subscription can tell that this
    // provider has been handled.
    m_checkedProvider = provider;
    if (ProviderKind::isCloud(provider)) {
        // An answer still on its way belongs to the provider selected before and must not change
        // the state of this one.
        dropProviderCheck();
        lmStudioServerReachable = false;
        lmStudioAvailableModels = QList<SummaryModelOption>();
        return;
    }
    apiKeyValidated = false;
    apiKeyErrorMessage = QString();
    if (ProviderTraits::of(provider).runsOnDevice) {
        checkAppleIntelligence(false, [](bool) {});
    } else if (provider == APIProvider::lmStudio) {
        if (const auto configuration = providerConfiguration(APIProvider::lmStudio))
            checkLocalServer(*configuration, APIProvider::lmStudio, false, [](bool) {});
        else
            dropProviderCheck();
    } else {
        // The remaining providers are not contacted on selection; their check waits for
        // validateSelectedProvider().
        dropProviderCheck();
    }
}

quint64 OnboardingCoordinator::beginProviderCheck() {
    m_providerCheckRunning = true;
    isValidatingAPIKey = true;
    return ++m_latestProviderCheck;
}

bool OnboardingCoordinator::endProviderCheck(quint64 check) {
    // If check 4 is overtaken by check 5, the answer to 4 stops here and the busy state stays on
    // until 5 ends.
    if (check != m_latestProviderCheck)
        return false;
    m_providerCheckRunning = false;
    isValidatingAPIKey = false;
    return true;
}

void OnboardingCoordinator::dropProviderCheck() {
    ++m_latestProviderCheck;
    // isValidatingAPIKey is shared with the key check, which ends it from its own timer. It is
    // therefore cleared here only if a provider check was running.
    if (std::exchange(m_providerCheckRunning, false))
        isValidatingAPIKey = false;
}

bool OnboardingCoordinator::pickOllamaModel(const QList<SummaryModelOption>& models) {
    // Ollama runs only models it has pulled: listing none, it can run none, whatever name was typed.
    if (models.isEmpty())
        return false;
    // A name the user typed stays: Ollama also answers to names it does not list, such as one without its tag.
    if (!openAIManager().ollamaModelName().trimmed().isEmpty())
        return true;
    // Reached when the name is empty or just spaces; the first listed model then fills it.
    openAIManager().ollamaModelName = models.first().id;
    return true;
}

void OnboardingCoordinator::continueFromProviderStep() {
    const APIProvider provider = openAIManager().selectedProvider();
    // A cloud provider goes straight to the completion step, whether or not its key has been
    // checked.
    if (ProviderKind::isCloud(provider))
        return goToStep(OnboardingStep::completion);
    if (provider != APIProvider::ollama || apiKeyValidated())
        return nextStep();
    validateSelectedProvider([this](bool passed) {
        // The user may have left this step while the check ran; moving on now would skip a step.
        if (currentStep() != OnboardingStep::apiKey)
            return;
        // The first failure keeps the user here with the message showing. After that the flag is
        // set, so continuing again moves on even if the check still fails.
        if (passed || m_toldOllamaCannotWrite)
            return nextStep();
        m_toldOllamaCannotWrite = true;
    });
}

void OnboardingCoordinator::pickLMStudioModel(const QList<SummaryModelOption>& models) {
    const QString current = openAIManager().lmStudioModelName().trimmed();
    // A listed name stays and any other is replaced: with "a" and "c" listed, "c" is kept but "b"
    // becomes "a". An empty list clears the name.
    if (std::any_of(models.begin(), models.end(), [&](const auto& model) { return model.id == current; }))
        return;
    openAIManager().lmStudioModelName = models.isEmpty() ? QString() : models.first().id;
}
