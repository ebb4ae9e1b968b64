/*
 * Runs the retry loop as a chain of callbacks, with no blocking: pass() sends a probe, probed()
 * takes the answer and either starts the wait timer, whose timeout leads back to pass(), or goes
 * on to the model load. Every way out goes through finish(). m_call is the context object of the
 * request under way, so at most one request is pending.
 */
#include "LMStudioAvailabilityPoll.h"

#include "LMStudioLaunchPreparation.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

LMStudioAvailabilityPoll::LMStudioAvailabilityPoll(OpenAIManager& manager,
                                                   MeetingSummaryService& summaryService,
                                                   std::chrono::milliseconds interval,
                                                   const SingleShotTimer::Factory& timers, QObject* parent)
    : QObject(parent), m_manager(manager), m_summaryService(summaryService), m_interval(interval),
      m_wait(timers(this)) {
    connect(m_wait, &SingleShotTimer::timeout, this, &LMStudioAvailabilityPoll::pass);
}

LMStudioAvailabilityPoll::~LMStudioAvailabilityPoll() = default;

void LMStudioAvailabilityPoll::start() {
    MainThread::post(this, [this] { pass(); });
}

void LMStudioAvailabilityPoll::cancel() {
    // Set first, because a pass posted by start() may still be queued; it then finds the flag and
    // goes no further.
    m_cancelled = true;
    m_wait->stop();
    m_call.reset();
    finish();
}

void LMStudioAvailabilityPoll::pass() {
    if (m_cancelled)
        return finish();
    // Checked again before each probe, so a provider or issue changed during the wait ends the
    // loop at the next pass.
    if (m_manager.selectedProvider() != APIProvider::lmStudio ||
        !m_manager.lmStudioStartupIssue().has_value())
        return finish();
    const auto configuration = m_manager.defaultConfiguration(APIProvider::lmStudio);
    if (!configuration)
        return waitAndPassAgain();
    m_call = std::make_unique<QObject>();
    m_summaryService.fetchAvailableModels(
        *configuration, m_call.get(), [this](Result<QList<SummaryModelOption>> models) {
            probed(models.ok(), models ? QString() : models.error().description);
        });
}

void LMStudioAvailabilityPoll::probed(bool reachable, const QString& failure) {
    // This runs in a callback tied to m_call, so the object is deleted on a later turn. Releasing
    // it also empties m_call for the load request below.
    m_call.release()->deleteLater();
    const Log log = LMStudioLaunchPreparation::log();
    if (!reachable) {
        log.debug("LM Studio still unavailable while polling: %s", qPrintable(failure));
        return waitAndPassAgain();
    }
    m_manager.lmStudioStartupIssue = std::nullopt;
    // Clearing the issue reaches the provider observers, which may have stopped this loop.
    if (m_cancelled)
        return;
    const auto configuration = m_manager.summaryConfiguration(APIProvider::lmStudio);
    if (!configuration) {
        log.info("LM Studio recovered after launch.");
        return finish();
    }
    m_call = std::make_unique<QObject>();
    // The loop ends whether or not the load succeeds: the server has answered, so a failed load is
    // only logged and the issue stays cleared.
    m_summaryService.loadLMStudioModel(*configuration, m_call.get(), [this](Result<void> loaded) {
        m_call.release()->deleteLater();
        if (loaded)
            LMStudioLaunchPreparation::log().info(
                "LM Studio recovered after launch, preloaded selected model.");
        else
            LMStudioLaunchPreparation::log().error(
                "LM Studio recovered after launch, but model preload failed: %s",
                qPrintable(loaded.error().description));
        finish();
    });
}

void LMStudioAvailabilityPoll::waitAndPassAgain() {
    if (m_cancelled)
        return finish();
    m_wait->start(m_interval);
}

// Can be reached twice, for example by cancel() and then by a queued pass; the exchange lets only
// the first call emit.
void LMStudioAvailabilityPoll::finish() {
    if (std::exchange(m_finished, true))
        return;
    emit finished();
}
