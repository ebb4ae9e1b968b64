#include "MeetingEnd.h"

#include "LateTranscriptWriter.h"
#include "TranscriptRecovery.h"

#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "transcription/RecordingManager.h"

#include <QPointer>

using namespace std::chrono_literals;

MeetingEnd::MeetingEnd(Services services, Meeting meeting)
    : m_services(std::move(services)), m_meeting(std::move(meeting)),
      m_lateResults(std::make_unique<LateResultsWait>(m_services.lastResults, m_services.lateResultsLimit,
                                                      m_services.timers)),
      m_lateTranscript(std::make_unique<LateTranscriptWriter>(m_services.notifier)),
      m_recovery(std::make_unique<TranscriptRecovery>(m_services.recordingManager, m_services.databaseManager,
                                                      *m_lateTranscript, m_meeting.completing,
                                                      [this](const QUuid& id) { return isBusy(id); })),
      m_quitDeadline(m_services.timers(&m_context)) {
    QObject::connect(m_quitDeadline, &SingleShotTimer::timeout, &m_context, [this] { notesEnded(); });
    auto& manager = m_services.recordingManager;
    QObject::connect(
        &manager, &RecordingManager::resultArrived, &m_context,
        [this](const TranscriptionResult& result) { m_lateTranscript->resultArrived(result); },
        Qt::DirectConnection);
    QObject::connect(&manager, &RecordingManager::localModelReady, &m_context, [this] { localModelReady(); });
    manager.setStoredGate([this, context = QPointer<QObject>(&m_context)](const QString& recording,
                                                                          std::function<void()> stored) {
        // Once the session is gone nothing stores the words: the next start transcribes them again.
        if (context)
            afterWordsStored(recording, std::move(stored));
    });
    // Meetings an earlier run could not finish transcribing are completed now.
    MainThread::post(&m_context, [this] { completeEarlierRecordings(); });
}

MeetingEnd::~MeetingEnd() = default;

bool MeetingEnd::begin(bool writesNotes, std::function<void(bool)> done) {
    const bool joining = m_finish.has_value();
    if (!joining) {
        m_finish.emplace();
        m_finish->number = ++m_finishCount;
        m_finish->wasResuming = m_meeting.state().resuming;
        m_finish->writesNotes = writesNotes;
    }
    if (done)
        m_finish->waiting.push_back(std::move(done));
    return !joining;
}

void MeetingEnd::recordingStopped() {
    m_lateResults->start([this](bool waited) {
        m_meeting.lastResultsIn(waited);
        followLateResults();
        m_finish->savesAfterNotes = true;
        if (!m_finish->writesNotes)
            return notesEnded();
        // Notes are written from the whole meeting, its last chunk included.
        // Given up at a quit whose save failed, they may answer during a later
        // finish, whose save must still wait for its own.
        m_meeting.writeNotes([this, finish = m_finish->number] {
            if (m_finish && m_finish->number == finish)
                notesEnded();
        });
        // A quit's deadline already passed gives them up on the next turn.
        if (m_finish && m_finish->quitting && !m_quitDeadline->isActive())
            m_quitDeadline->start(0ms);
    });
}

void MeetingEnd::followLateResults() {
    const State meeting = m_meeting.state();
    const auto id = m_finish->wasResuming && meeting.resumedNote ? meeting.resumedNote : meeting.sessionNote;
    if (!id)
        return;
    // Results already in the saved texts are not added twice.
    m_lateTranscript->follow(*id, m_meeting.ownRecordings());
}

void MeetingEnd::notesEnded() {
    // Notes that end after the save was asked for change nothing stored.
    if (!m_finish || !std::exchange(m_finish->savesAfterNotes, false))
        return;
    m_meeting.save(m_finish->wasResuming, [this](bool saved) { end(saved); });
}

void MeetingEnd::end(bool saved) {
    auto finish = *std::exchange(m_finish, std::nullopt);
    m_quitDeadline->stop();
    // Chunks whose words only this save holds are done once it is in; else again at the next start.
    if (saved)
        for (const auto& stored : finish.awaitingSave)
            stored();
    m_meeting.finished(saved);
    for (const auto& done : finish.waiting)
        done(saved);
    // Saved, its note takes words added after it.
    if (std::exchange(m_completeAfterFinish, false))
        completeEarlierRecordings();
}

bool MeetingEnd::quit(std::function<void(bool)> done, std::optional<std::chrono::milliseconds> limit) {
    m_finish->waiting.push_back(std::move(done));
    if (std::exchange(m_finish->quitting, true))
        return false;
    const auto quitLimit = limit.value_or(m_services.quitLimit);
    // Notes still being written then are given up: the meeting is saved without them.
    m_quitDeadline->start(quitLimit);
    // Words later than that go into the saved meeting as they come.
    m_lateResults->shortenTo(quitLimit);
    return true;
}

bool MeetingEnd::owesLateResults() const {
    return m_services.lastResults.awaiting();
}

bool MeetingEnd::afterFinish(std::function<void()> then, std::function<void()> refused) {
    if (!m_finish || m_meeting.state().recording)
        return false;
    m_lateResults->shortenTo(0ms);
    // On a later turn: the finish's own completions run first.
    m_finish->waiting.push_back([this, then = std::move(then), refused = std::move(refused)](bool saved) {
        MainThread::post(&m_context, saved ? then : refused);
    });
    return true;
}

void MeetingEnd::stopFollowing(const QUuid& id) {
    m_lateTranscript->stop(id);
}

void MeetingEnd::afterWordsStored(const QString& recording, std::function<void()> stored) {
    // A saved meeting's words are written as they come; a recording one's are
    // in the checkpoint written now; a finishing one's in its final save.
    // Words nothing stores are left for the next start to transcribe again.
    if (m_lateTranscript->isFollowingRecording(recording))
        return m_lateTranscript->afterStored(recording, std::move(stored));
    if (!m_meeting.ownRecordings().contains(recording))
        return;
    if (m_meeting.state().checkpointing)
        return m_meeting.writeCheckpoint([stored = std::move(stored)](bool written) {
            if (written)
                stored();
        });
    if (m_finish)
        m_finish->awaitingSave.push_back(std::move(stored));
}

bool MeetingEnd::isUnderWay(const State& meeting) const {
    return meeting.recording || meeting.starting || m_finish;
}

bool MeetingEnd::isBusy(const QUuid& id) const {
    const State meeting = m_meeting.state();
    // The active meeting's next save writes its whole transcript, also after a failed one.
    if (id == meeting.active)
        return true;
    return isUnderWay(meeting) && (id == meeting.sessionNote || id == meeting.resumedNote);
}

void MeetingEnd::localModelReady() {
    if (isUnderWay(m_meeting.state()))
        m_completeAfterFinish = true;
    completeEarlierRecordings();
}

void MeetingEnd::completeEarlierRecordings() {
    m_recovery->start(Paths::homeDocumentsDirectory());
}
