#include "MeetingsListEditor.h"

#include "session/RecordingViewModel.h"
#include "store/DatabaseNotifier.h"
#include "store/IsoDate.h"
#include "store/MeetingsViewModel.h"

#include <QPointer>
#include <QTimer>

namespace {
const QString recordingNotDeletedMessage =
    QStringLiteral("A meeting that is being recorded can't be deleted.");
} // namespace

MeetingsListEditor::MeetingsListEditor(MeetingsViewModel& viewModel, RecordingViewModel& session,
                                       DatabaseNotifier& notifier, ListedMeetingIDs listedMeetingIDs,
                                       QObject* parent)
    : QObject(parent), m_viewModel(viewModel), m_session(session), m_notifier(notifier),
      m_listedMeetingIDs(std::move(listedMeetingIDs)) {}

QSet<QUuid> MeetingsListEditor::actionTargetIDs(const QUuid& id) const {
    const auto& selected = m_viewModel.selectedMeetingIDs.value();
    if (selected.contains(id) && selected.size() > 1)
        return selected;
    return {id};
}

QString MeetingsListEditor::deleteLabel(const QUuid& id) const {
    const auto count = actionTargetIDs(id).size();
    return count == 1 ? QStringLiteral("Delete") : QStringLiteral("Delete %1 Meetings").arg(count);
}

QList<QUuid> MeetingsListEditor::orderedDeletionIDs(const QSet<QUuid>& ids) const {
    QList<QUuid> ordered;
    QSet<QUuid> remaining = ids;
    for (const auto& id : m_listedMeetingIDs()) {
        if (remaining.remove(id))
            ordered.append(id);
    }
    for (const auto& id : remaining)
        ordered.append(id);
    return ordered;
}

void MeetingsListEditor::requestDelete(const QSet<QUuid>& ids) {
    if (ids.isEmpty())
        return;
    m_pendingDeletionIDs = orderedDeletionIDs(ids);
    m_showDeleteConfirmation = true;
    emit deleteConfirmationRequested();
}

std::optional<QUuid> MeetingsListEditor::busyMeetingID() const {
    const bool busy = m_session.isStartingMeeting.value() || m_session.isRecording.value() ||
                      m_session.isWaitingForTranscription.value() || m_session.isGeneratingAISummary.value();
    return busy ? m_session.activeMeetingNoteId.value() : std::nullopt;
}

void MeetingsListEditor::performDelete() {
    QSet<QUuid> deleted(m_pendingDeletionIDs.begin(), m_pendingDeletionIDs.end());
    // The session would save into a note that no longer exists: the meeting
    // being recorded stays, and the user is told why.
    if (const auto busy = busyMeetingID(); busy && deleted.remove(*busy))
        m_session.userFeedbackMessage = recordingNotDeletedMessage;
    const auto next = m_viewModel.nextSelectionAfterDeletion(deleted, m_listedMeetingIDs());
    m_pendingDeletionIDs.clear();
    if (deleted.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, deleted, next] { m_viewModel.deleteMeetings(deleted, next); });
}

void MeetingsListEditor::setMeetingIDToRename(const std::optional<QUuid>& id) {
    m_meetingIDToRename = id;
    emit meetingIDToRenameChanged();
}

std::optional<Note> MeetingsListEditor::meeting(const QUuid& id) const {
    const auto& meetings = m_viewModel.meetings.value();
    const auto found =
        std::find_if(meetings.begin(), meetings.end(), [&](const Note& n) { return n.id == id; });
    return found == meetings.end() ? std::nullopt : std::optional(*found);
}

void MeetingsListEditor::applyRename(const QString& title, const Note& note) {
    Note renamed = note;
    renamed.title = title;
    renamed.updatedAt = IsoDate::now();
    QTimer::singleShot(0, this, [this, renamed] { storeNewTitle(renamed); });
    setMeetingIDToRename(std::nullopt);
}

void MeetingsListEditor::storeNewTitle(const Note& note) {
    // A meeting deleted while its sheet was open is renamed quietly to nothing.
    const auto& meetings = m_viewModel.meetings.value();
    if (std::find(meetings.begin(), meetings.end(), note) == meetings.end())
        return;
    // The session writes its own title back when it saves the meeting it is
    // carrying; it carries the new one from now, so a save of the session
    // queued after this write keeps it.
    if (m_session.activeMeetingNoteId.value() == note.id)
        m_session.meetingTitle = note.title;
    // A failed write is published by the notifier, and the list shows it.
    m_notifier.updateNote(note, [self = QPointer<MeetingsListEditor>(this)](const Result<void>& written) {
        if (self && written)
            self->m_viewModel.normalizeSelection();
    });
}
