#pragma once

#include "ai/APIProvider.h"
#include "platform/SingleShotTimer.h"
#include "platform/Subscription.h"

#include <QObject>
#include <QPointer>

#include <chrono>

class LMStudioAvailabilityPoll;
class Log;
class MeetingSummaryService;
class OpenAIManager;

// Gets LM Studio, the local server, ready at launch when it is the selected
// provider: checks once that the server answers and asks it to load the
// selected model, so that the first notes do not wait for a model load. When it
// does not answer, the reason becomes the provider settings' start-up issue
// (the sidebar shows it) and the server is probed again every 3 s until it
// answers, the provider changes or the issue is gone.
//
// It observes the selected provider and the issue from its construction on.
// Their observers run while a new value is being set, before it is stored, so a
// read of the property being changed yields the previous value; the decisions
// below rely on that.
//
// Main thread only.
class LMStudioLaunchPreparation : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollInterval{3000};

    // The application's log, where these checks report.
    static Log log();

    // `timers` run the waits of the polling loop.
    LMStudioLaunchPreparation(OpenAIManager& manager, MeetingSummaryService& summaryService,
                              std::chrono::milliseconds interval = pollInterval,
                              SingleShotTimer::Factory timers = SingleShotTimer::system(),
                              QObject* parent = nullptr);
    ~LMStudioLaunchPreparation() override;

    // Runs the launch check once per process (the manager remembers it).
    void prepareLMStudioAtLaunch();
    void handleSelectedProviderChange(APIProvider provider);
    void refreshLMStudioPolling();
    void startLMStudioPolling();
    void stopLMStudioPolling();

    bool isPolling() const { return !m_lmStudioAvailabilityPollTask.isNull(); }

private:
    void launchCheckFailed(const QString& failure);
    void preloadAtLaunch();
    void pollFinished(LMStudioAvailabilityPoll* poll);

    OpenAIManager& m_manager;
    MeetingSummaryService& m_summaryService;
    const std::chrono::milliseconds m_interval;
    const SingleShotTimer::Factory m_timers;
    QPointer<LMStudioAvailabilityPoll> m_lmStudioAvailabilityPollTask;
    Subscription m_providerObserver;
    Subscription m_issueObserver;
};
