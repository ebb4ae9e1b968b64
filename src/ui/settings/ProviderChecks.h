#pragma once

#include "ai/APIProvider.h"
#include "ai/SummaryModelOption.h"

#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "platform/SingleShotTimer.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class DelayedTask;
class NotificationCenter;
class OpenAIManager;
class ProviderConnectionTester;

// The settings screen's provider tests and their result lines: the AI pane's
// key test or LM Studio discovery, the transcription pane's OpenAI key test,
// and the LM Studio models the AI pane offers.
//
// Every check of the AI pane is numbered. Only the newest one reports: an older
// one is superseded, and a check whose provider, LM Studio address or token
// changed while it ran is dropped; either way the busy flag never outlives the
// newest check. Discoveries started by the screen itself show successes only;
// the test button's show failures too. Main thread only; results arriving after
// destruction are dropped.
class ProviderChecks : public QObject, public ObservableObject {
    Q_OBJECT
public:
    // `timers` run the discoveries' delays.
    ProviderChecks(OpenAIManager& manager, const ProviderConnectionTester& tester, NotificationCenter& center,
                   SingleShotTimer::Factory timers = SingleShotTimer::system(), QObject* parent = nullptr);
    ~ProviderChecks() override;

    Published<bool> isTestingAPIKey{*this, false};
    Published<bool> apiKeyValid{*this, false};
    Published<bool> showAPIKeyTestResult{*this, false};
    Published<QString> apiKeyTestMessage{*this};

    Published<bool> isTestingTranscriptionAPIKey{*this, false};
    Published<bool> transcriptionAPIKeyValid{*this, false};
    Published<bool> showTranscriptionAPIKeyTestResult{*this, false};
    Published<QString> transcriptionAPIKeyTestMessage{*this};

    // In the order LM Studio listed them.
    Published<QList<SummaryModelOption>> lmStudioModelOptions{*this};

    // The AI pane's test button: the key test of the selected provider with the
    // credential as typed, or for LM Studio the discovery.
    void runProviderTest();
    // The transcription pane's test button: the OpenAI key.
    void testTranscriptionAPIKey();

    void applyAPIKeyTestResult(bool success, const QString& message);
    void applyTranscriptionKeyTestResult(bool success, const QString& message);
    // Offers the models and keeps the stored LM Studio model only when offered.
    void applyLMStudioModelOptions(const QList<SummaryModelOption>& options);
    void hideCredentialTestResults(APIProvider provider, bool includeAIResult);

    // Starts a discovery after `delay` unless scheduled again or cleared first;
    // only while LM Studio is the provider.
    void scheduleLMStudioDiscovery(std::chrono::milliseconds delay);
    // Cancels the waiting discovery and forgets the offered models.
    void clearLMStudioDiscovery();
    // Cancels the waiting discovery only.
    void cancelLMStudioDiscovery();
    bool isLMStudioDiscoveryWaiting() const;

    // After a change of provider: checks of the previous one no longer count.
    void providerChanged();

private:
    enum class Failures { shown, silent };

    quint64 beginCheck();
    void finishCheck(quint64 check, bool success, const QString& message);
    void dropCheck(quint64 check);
    void discoverLMStudioModels(quint64 check, Failures failures);

    OpenAIManager& m_manager;
    const ProviderConnectionTester& m_tester;
    NotificationCenter& m_center;
    const SingleShotTimer::Factory m_timers;
    std::unique_ptr<DelayedTask> m_lmStudioValidationTask;
    quint64 m_latestCheck = 0;
};
