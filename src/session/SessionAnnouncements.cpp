/*
 * Wraps the session's events as posts to the notification center, with the note id or active flag
 * as payload; the transcript event alone is deferred.
 */
#include "SessionAnnouncements.h"

#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QUuid>

SessionAnnouncements::SessionAnnouncements(NotificationCenter& center) : m_center(center) {}

void SessionAnnouncements::meetingStatus(bool active) {
    m_center.post(CommandNames::MeetingStatusChanged, {{QStringLiteral("isActive"), active}});
}

void SessionAnnouncements::transcriptUpdated() {
    // Tied to m_context, so the captured pointer is not used once this object is destroyed.
    MainThread::post(&m_context, [this] { m_center.post(CommandNames::TranscriptUpdated); });
}

void SessionAnnouncements::noteCreated(const QUuid& id) {
    m_center.post(CommandNames::NoteCreated, {{QStringLiteral("noteId"), id}});
}

void SessionAnnouncements::preparingToResume(const QUuid& id) {
    m_center.post(CommandNames::PreparingToResumeMeeting, {{QStringLiteral("noteId"), id}});
}
