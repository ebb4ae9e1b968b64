/*
 * Each read asks the model anew whether the note is the active meeting, so answers can move from
 * the session's live data to the note's stored data between two calls.
 */
#include "MeetingTranscript.h"

#include "MeetingNoteModel.h"
#include "TranscriptEntries.h"

#include "session/RecordingViewModel.h"
#include "transcription/TranscriptionResult.h"

MeetingTranscript::MeetingTranscript(const MeetingNoteModel& model, RecordingViewModel& session)
    : m_model(model), m_session(session) {}

QString MeetingTranscript::plainText() const {
    return m_model.isActiveMeeting() ? m_session.finalTranscript() : m_model.currentNote().rawTranscript;
}

QList<TranscriptionResult> MeetingTranscript::results() const {
    if (m_model.isActiveMeeting())
        return TranscriptEntries::sorted(m_session.transcriptionMessages());
    return m_stored.results(m_model.currentNote().structuredTranscript);
}

bool MeetingTranscript::isEmpty() const {
    // Text of nothing but whitespace counts as none, yet a single result is enough to make the
    // transcript non-empty.
    return plainText().trimmed().isEmpty() && results().isEmpty();
}

void MeetingTranscript::copy(Pasteboard& pasteboard) const {
    TranscriptEntries::copyTranscript(results(), plainText(), pasteboard);
}
