#pragma once

#include "platform/SingleShotTimer.h"

#include <QObject>

#include <chrono>
#include <memory>

class MeetingSummaryService;
class OpenAIManager;

// One run of the LM Studio polling loop: while LM Studio is the selected
// provider and a start-up issue is recorded, it probes the server (the model
// list) and waits `interval` after each failure; when the server answers it
// clears the issue and asks the server to load the selected model. The first
// pass runs on a later turn of the main loop.
//
// Main thread only. Owned by whoever started it; finished() is emitted once.
class LMStudioAvailabilityPoll : public QObject {
    Q_OBJECT
public:
    // `timers` run the waits between probes.
    LMStudioAvailabilityPoll(OpenAIManager& manager, MeetingSummaryService& summaryService,
                             std::chrono::milliseconds interval,
                             const SingleShotTimer::Factory& timers = SingleShotTimer::system(),
                             QObject* parent = nullptr);
    ~LMStudioAvailabilityPoll() override;

    void start();
    // Ends the loop: a probe or load under way is abandoned, a wait ends now.
    void cancel();

signals:
    void finished();

private:
    void pass();
    void probed(bool reachable, const QString& failure);
    void waitAndPassAgain();
    void finish();

    OpenAIManager& m_manager;
    MeetingSummaryService& m_summaryService;
    const std::chrono::milliseconds m_interval;
    SingleShotTimer* m_wait;
    // Lives while a request is under way; its end abandons the request.
    std::unique_ptr<QObject> m_call;
    bool m_cancelled = false;
    bool m_finished = false;
};
