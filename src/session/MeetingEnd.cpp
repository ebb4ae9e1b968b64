#include "MeetingEnd.h"

#include "LateTranscriptWriter.h"
#include "TranscriptRecovery.h"

#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "transcription/RecordingManager.h"

#include <QCoreApplication>
#include <QPointer>

using namespace std::chrono_literals;

MeetingEnd::MeetingEnd(Services services, Meeting meeting)
    : m_services(std::move(services)), m_meeting(std::move(meeting)),
      m_lateResults(std::make_unique<LateResultsWait>(m_services.lastResults, m_services.lateResultsLimit,
                                                      m_services.timers)),
      m_owedWords(std::make_unique<LateResultsWait>(
          LateResultsWait::Source{[this] { return owesLateResults(); }, m_services.lastResults.chunkLength},
          LateResultsWait::noLimit, m_services.timers)),
      m_lateTranscript(std::make_unique<LateTranscriptWriter>(m_services.notifier)),
      m_recovery(std::make_unique<TranscriptRecovery>(m_services.recordingManager, m_services.databaseManager,
                                                      *m_lateTranscript, m_meeting.completing,
                                                      [this](const QUuid& id) { return isBusy(id); })) {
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
    // The program ends with its event loop; a loop run again (as a test does) may start meetings again.
    if (auto* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, &m_context, [this] { m_quitEnded = false; });
}

MeetingEnd::~MeetingEnd() = default;

bool MeetingEnd::begin(bool writesNotes, std::function<void(bool)> done) {
    const bool joining = m_finish.has_value();
    if (!joining) {
        m_finish.emplace();
        m_finish->number = ++m_finishCount;
        m_finish->wasResuming = m_meeting.state().resuming;
        m_finish->writesNotes = writesNotes;
        // A recording that began as a quit was asked: the quit waits for its finish, not for owed words.
        m_owedWords->endNow();
    }
    if (done)
        m_finish->waiting.push_back(std::move(done));
    return !joining;
}

bool MeetingEnd::isIn(quint64 number, Phase phase) const {
    return m_finish && m_finish->number == number && m_finish->phase == phase;
}

void MeetingEnd::recordingStopped() {
    if (!m_finish || m_finish->phase != Phase::stopping)
        return;
    m_finish->phase = Phase::awaitingLastResults;
    m_lateResults->start([this, finish = m_finish->number](bool waited) {
        if (isIn(finish, Phase::awaitingLastResults))
            lastResultsIn(waited);
    });
    // Asked for before the wait began: a quit whose waits are over, or a start that waits.
    if (m_quit && m_quit->waitsOver)
        m_lateResults->endNow();
    else if (m_finish && m_finish->hurried)
        m_lateResults->shortenTo(0ms);
}

void MeetingEnd::lastResultsIn(bool waited) {
    m_lastResultsOwed = m_services.lastResults.awaiting();
    m_meeting.lastResultsIn(waited);
    followLateResults();
    if (!m_finish->writesNotes)
        return save();
    m_finish->phase = Phase::writingNotes;
    // Notes are written from the whole meeting, its last chunk included.
    // Given up at a quit whose save failed, they may answer during a later
    // finish, whose save must still wait for its own.
    m_meeting.writeNotes([this, finish = m_finish->number] {
        if (isIn(finish, Phase::writingNotes))
            save();
    });
    // A quit whose waits are over gives them up on the next turn.
    if (m_quit && m_quit->waitsOver)
        atQuitTime(0ms, [this] { quitWaitsOver(); });
}

void MeetingEnd::followLateResults() {
    const State meeting = m_meeting.state();
    const auto id = m_finish->wasResuming && meeting.resumedNote ? meeting.resumedNote : meeting.sessionNote;
    if (!id)
        return;
    // Results already in the saved texts are not added twice.
    m_lateTranscript->follow(*id, m_meeting.ownRecordings());
}

void MeetingEnd::save() {
    // Notes that end after this change nothing stored.
    m_finish->phase = Phase::saving;
    if (m_quit)
        giveSaveItsReserve();
    m_meeting.save(m_finish->wasResuming, [this, finish = m_finish->number](bool saved) {
        if (isIn(finish, Phase::saving))
            end(saved);
    });
}

void MeetingEnd::end(bool saved) {
    auto finish = *std::exchange(m_finish, std::nullopt);
    // Chunks whose words only this save holds are done once it is in; else again at the next start.
    if (saved)
        for (const auto& stored : finish.awaitingSave)
            stored();
    m_meeting.finished(saved);
    for (const auto& done : finish.waiting)
        done(saved);
    // Saved, its note takes words added after it; unsaved, it stays the
    // meeting, and its next finish's save is awaited.
    if (saved && std::exchange(m_completeAfterFinish, false))
        completeEarlierRecordings();
    if (m_quit)
        quitAfterFinish(saved);
}

bool MeetingEnd::quit(std::function<void(bool)> done, std::chrono::milliseconds limit) {
    const bool first = !m_quit;
    if (first)
        m_quit.emplace();
    m_quit->waiting.push_back(std::move(done));
    quitBy(limit);
    if (!first)
        return false;
    if (m_finish) {
        if (m_finish->phase == Phase::saving)
            giveSaveItsReserve();
        return true;
    }
    if (m_meeting.state().unsaved) {
        saveHeldMeeting();
        return false;
    }
    quitAfterFinish(true);
    return false;
}

void MeetingEnd::saveHeldMeeting() {
    m_finish.emplace();
    m_finish->number = ++m_finishCount;
    m_finish->wasResuming = m_meeting.state().resuming;
    save();
}

void MeetingEnd::quitBy(std::chrono::milliseconds limit) {
    atQuitTime(std::max(limit - m_services.saveReserve, 0ms), [this] { quitWaitsOver(); });
    atQuitTime(limit, [this] { quitDeadlinePassed(); });
}

void MeetingEnd::atQuitTime(std::chrono::milliseconds delay, std::function<void()> passed) {
    SingleShotTimer* timer = m_services.timers(&m_context);
    QObject::connect(timer, &SingleShotTimer::timeout, &m_context, [this, passed = std::move(passed)] {
        if (m_quit)
            passed();
    });
    timer->start(delay);
    m_quit->deadlines.push_back(timer);
}

void MeetingEnd::giveSaveItsReserve() {
    atQuitTime(m_services.saveReserve, [this, finish = m_finish->number] {
        if (!isIn(finish, Phase::saving))
            return;
        m_finish->reserveOver = true;
        if (m_quit->deadlinePassed)
            endQuit(false);
    });
}

void MeetingEnd::quitWaitsOver() {
    m_quit->waitsOver = true;
    if (!m_finish)
        return;
    switch (m_finish->phase) {
    case Phase::awaitingLastResults:
        // On to the notes, given up on the next turn, or to the save.
        return m_lateResults->endNow();
    case Phase::writingNotes:
        // Notes not in by now are given up: the meeting is saved without them.
        return save();
    case Phase::stopping: // the wait ends as it begins
    case Phase::saving:   // the save is under way
        return;
    }
}

void MeetingEnd::quitDeadlinePassed() {
    m_quit->deadlinePassed = true;
    quitWaitsOver();
    if (!m_quit)
        return;
    if (!m_finish)
        return endQuit(true);
    // A save the store has not answered in its reserve: the program stays with
    // the meeting, whose finish ends when the store answers.
    if (m_finish->phase == Phase::saving && m_finish->reserveOver)
        endQuit(false);
}

void MeetingEnd::quitAfterFinish(bool saved) {
    if (!saved)
        return endQuit(false);
    if (m_quit->deadlinePassed)
        return endQuit(true);
    // Words later than the deadline go into the saved meeting as they come.
    // A finish begun meanwhile ends this wait, and the quit waits for it instead.
    m_owedWords->start([this](bool) {
        if (m_quit && !m_finish)
            endQuit(true);
    });
}

void MeetingEnd::endQuit(bool saved) {
    if (!m_quit)
        return;
    auto quit = *std::exchange(m_quit, std::nullopt);
    m_quitEnded = saved;
    m_owedWords->endNow();
    // Possibly from one's own timeout: stopped now, gone later.
    for (SingleShotTimer* deadline : quit.deadlines) {
        deadline->stop();
        deadline->deleteLater();
    }
    for (const auto& done : quit.waiting)
        done(saved);
}

bool MeetingEnd::owesLateResults() const {
    return (m_finish || m_lastResultsOwed) && m_services.lastResults.awaiting();
}

bool MeetingEnd::afterFinish(std::function<void()> then, std::function<void()> refused) {
    if (!m_finish || m_meeting.state().recording)
        return false;
    m_finish->hurried = true;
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
    // Nothing owed now: what is transcribed from here on is earlier recordings' backlog.
    if (!m_services.lastResults.awaiting())
        m_lastResultsOwed = false;
    m_recovery->start(Paths::homeDocumentsDirectory());
}
