/*
 * Gathers change signals from the session and the meetings list into one queued pass over the
 * meeting's state. Each signal calls schedule(), which queues follow() once; follow() compares a
 * fresh phase() and the note's update time with those it last saw, syncs the model where they
 * differ, and emits changed() every time.
 */
#include "MeetingFollower.h"

#include "MeetingNoteModel.h"

#include "session/RecordingViewModel.h"
#include "store/MeetingsViewModel.h"

// m_tabs is built from phase(), which reads m_model and m_session, so both must stay declared
// before it.
MeetingFollower::MeetingFollower(MeetingNoteModel& model, RecordingViewModel& session,
                                 MeetingsViewModel& viewModel, QObject* parent)
    : QObject(parent), m_model(model), m_session(session), m_tabs(phase()),
      m_lastUpdatedAt(model.currentNote().updatedAt) {
    m_subscriptions.push_back(m_session.subscribeWillChange([this] { schedule(); }));
    m_subscriptions.push_back(viewModel.subscribeWillChange([this] { schedule(); }));
}

MeetingPhase MeetingFollower::phase() const {
    const QUuid id = m_model.currentNote().id;
    const auto& hold = m_session.transcriptionHold();
    // The values are passed by position, so their order must match MeetingPhase.
    return {m_model.isActiveMeeting(),
            m_session.isRecording(),
            m_session.isWaitingForTranscription(),
            m_session.isGeneratingAISummary(),
            !m_session.aiSummary().trimmed().isEmpty(),
            m_session.meetingsBeingCompleted().contains(id),
            m_session.isFinishingWithNotes(),
            hold && hold->meeting == id,
            m_model.isActiveMeeting() && m_session.holdsStoppedMeeting()};
}

void MeetingFollower::schedule() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &MeetingFollower::follow, Qt::QueuedConnection);
}

void MeetingFollower::follow() {
    // Cleared first, so that a change signalled during this pass queues another one.
    m_scheduled = false;
    if (m_tabs.follow(phase())) {
        m_model.cancelPendingSave();
        if (!m_model.isActiveMeeting())
            m_model.syncFromStoredNote();
    }
    // Any difference counts, not only a later time.
    if (const QDateTime updatedAt = m_model.currentNote().updatedAt; updatedAt != m_lastUpdatedAt) {
        m_lastUpdatedAt = updatedAt;
        m_model.syncFromStoredNote();
    }
    emit changed();
}
