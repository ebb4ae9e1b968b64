/*
 * Carries out the one launch check and decides when a polling loop exists. A check that succeeds
 * clears the issue and preloads the model; one that fails records the issue and starts a loop.
 * Afterwards the two observers start or stop the loop as the provider or the issue changes. The
 * loop's handle is the shared state: while it is set no second loop starts, and it is emptied
 * either by stopping or by the loop's own finished().
 */
#include "LMStudioLaunchPreparation.h"

#include "AppController.h"
#include "LMStudioAvailabilityPoll.h"

#include "ai/MeetingSummaryService.h"
#include "ai/MeetingSummaryServiceError.h"
#include "ai/OpenAIManager.h"
#include "platform/Log.h"

namespace {

// Keeps a blank reason from counting as an issue: " refused " becomes "refused", while "  "
// becomes no issue at all.
std::optional<QString> issueText(const QString& description) {
    const QString trimmed = description.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

Log LMStudioLaunchPreparation::log() {
    return Log(QString::fromLatin1(AppController::logCategory));
}

LMStudioLaunchPreparation::LMStudioLaunchPreparation(OpenAIManager& manager,
                                                     MeetingSummaryService& summaryService,
                                                     std::chrono::milliseconds interval,
                                                     SingleShotTimer::Factory timers, QObject* parent)
    : QObject(parent), m_manager(manager), m_summaryService(summaryService), m_interval(interval),
      m_timers(std::move(timers)) {
    m_providerObserver = m_manager.selectedProvider.subscribe(
        [this](const APIProvider& provider) { handleSelectedProviderChange(provider); });
    m_issueObserver = m_manager.lmStudioStartupIssue.subscribe(
        [this](const std::optional<QString>&) { refreshLMStudioPolling(); });
}

LMStudioLaunchPreparation::~LMStudioLaunchPreparation() {
    // Observers go first, so none can start a loop during teardown. The loop is stopped here,
    // while the members still exist, because cancel() emits finished() at once and that runs
    // pollFinished().
    m_providerObserver.cancel();
    m_issueObserver.cancel();
    stopLMStudioPolling();
}

void LMStudioLaunchPreparation::prepareLMStudioAtLaunch() {
    if (m_manager.didPrepareLMStudioAtLaunch)
        return;
    // Set before the provider is looked at: a later switch to LM Studio gets no launch check.
    m_manager.didPrepareLMStudioAtLaunch = true;
    if (m_manager.selectedProvider() != APIProvider::lmStudio) {
        m_manager.lmStudioStartupIssue = std::nullopt;
        return;
    }
    const auto configuration = m_manager.defaultConfiguration(APIProvider::lmStudio);
    // Without a configuration there is nothing to probe, so this path records the issue and does
    // not start the loop itself.
    if (!configuration) {
        m_manager.lmStudioStartupIssue = issueText(MeetingSummaryServiceError::invalidBaseURL().description);
        return;
    }
    // Nothing cancels the launch check: it lives as long as this object.
    m_summaryService.fetchAvailableModels(*configuration, this,
                                          [this](Result<QList<SummaryModelOption>> models) {
                                              if (!models)
                                                  return launchCheckFailed(models.error().description);
                                              m_manager.lmStudioStartupIssue = std::nullopt;
                                              preloadAtLaunch();
                                          });
}

void LMStudioLaunchPreparation::launchCheckFailed(const QString& failure) {
    m_manager.lmStudioStartupIssue = issueText(failure);
    log().error("LM Studio was unavailable at launch: %s", qPrintable(failure));
    // Needed although the issue was just set: its observer still read the old value, so going from
    // no issue to one made refreshLMStudioPolling() stop rather than start. With a blank failure
    // no issue is stored, and the loop ends at its first pass.
    startLMStudioPolling();
}

void LMStudioLaunchPreparation::preloadAtLaunch() {
    const auto configuration = m_manager.summaryConfiguration(APIProvider::lmStudio);
    if (!configuration)
        return;
    m_summaryService.loadLMStudioModel(*configuration, this, [](Result<void> loaded) {
        if (loaded)
            log().info("Preloaded the selected LM Studio model at launch.");
        else
            log().error("Failed to preload the selected LM Studio model: %s",
                        qPrintable(loaded.error().description));
    });
}

void LMStudioLaunchPreparation::handleSelectedProviderChange(APIProvider provider) {
    // Decides by the argument, since the manager would still report the provider being left.
    if (provider != APIProvider::lmStudio)
        stopLMStudioPolling();
    else
        refreshLMStudioPolling();
}

// When an issue is being cleared, the old one is still read here, so a running loop is left alone.
// That lets a loop which clears the issue itself go on to load the model; a waiting loop notices
// at its next pass.
void LMStudioLaunchPreparation::refreshLMStudioPolling() {
    if (m_manager.selectedProvider() == APIProvider::lmStudio && m_manager.lmStudioStartupIssue().has_value())
        startLMStudioPolling();
    else
        stopLMStudioPolling();
}

void LMStudioLaunchPreparation::startLMStudioPolling() {
    if (m_lmStudioAvailabilityPollTask)
        return;
    auto* poll = new LMStudioAvailabilityPoll(m_manager, m_summaryService, m_interval, m_timers, this);
    connect(poll, &LMStudioAvailabilityPoll::finished, this, [this, poll] { pollFinished(poll); });
    // Stored before start(), so isPolling() is true from here on, although the first pass comes
    // later.
    m_lmStudioAvailabilityPollTask = poll;
    poll->start();
}

void LMStudioLaunchPreparation::stopLMStudioPolling() {
    // The handle is emptied before cancel(), so pollFinished(), called from within it, finds the
    // handle already null and only disposes of the loop.
    if (LMStudioAvailabilityPoll* poll = std::exchange(m_lmStudioAvailabilityPollTask, nullptr))
        poll->cancel();
}

void LMStudioLaunchPreparation::pollFinished(LMStudioAvailabilityPoll* poll) {
    // Only the loop's own handle is cleared: a loop started after this one was
    // stopped keeps its place, so a later start cannot run a second loop beside it.
    if (m_lmStudioAvailabilityPollTask == poll)
        m_lmStudioAvailabilityPollTask = nullptr;
    // Deleted later because finished() is emitted from inside the loop object, whose methods are
    // still running.
    poll->deleteLater();
}
