// Deleting and renaming meetings from the list: which meetings a row's action
// applies to, the confirmation alert, the deletion with the selection that
// follows it, and the rename sheet with the storing of the new title.
#include "MeetingsListView.h"

#include "DeleteConfirmationAlert.h"
#include "MeetingsStyle.h"
#include "RenameMeetingView.h"
#include "RowActionsMenu.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseNotifier.h"
#include "store/IsoDate.h"
#include "store/MeetingsViewModel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString recordingNotDeletedMessage = QStringLiteral("A meeting that is being recorded can't be deleted.");
} // namespace

QSet<QUuid> MeetingsListView::actionTargetIDs(const QUuid& id) const {
    const auto& selected = m_viewModel.selectedMeetingIDs.value();
    if (selected.contains(id) && selected.size() > 1)
        return selected;
    return {id};
}

QString MeetingsListView::deleteLabel(const QUuid& id) const {
    const auto count = actionTargetIDs(id).size();
    return count == 1 ? QStringLiteral("Delete") : QStringLiteral("Delete %1 Meetings").arg(count);
}

void MeetingsListView::showRowActions(const QUuid& id, const QPoint& globalPosition) {
    const auto targets = actionTargetIDs(id);
    auto* menu = new RowActionsMenu(
        targets.size() == 1, deleteLabel(id), [this, id] { setMeetingIDToRename(id); },
        [this, targets] { requestDelete(targets); }, this);
    menu->setObjectName(QStringLiteral("rowActionsMenu"));
    menu->popup(globalPosition);
}

QList<QUuid> MeetingsListView::orderedDeletionIDs(const QSet<QUuid>& ids) const {
    QList<QUuid> ordered;
    QSet<QUuid> remaining = ids;
    for (const auto& id : listedMeetingIDs()) {
        if (remaining.remove(id))
            ordered.append(id);
    }
    for (const auto& id : remaining)
        ordered.append(id);
    return ordered;
}

void MeetingsListView::requestDelete(const QSet<QUuid>& ids) {
    if (ids.isEmpty())
        return;
    m_pendingDeletionIDs = orderedDeletionIDs(ids);
    m_showDeleteConfirmation = true;
    presentDeleteConfirmation();
}

void MeetingsListView::presentDeleteConfirmation() {
    if (m_deleteAlert)
        m_deleteAlert->deleteLater();
    auto* alert = new DeleteConfirmationAlert(m_pendingDeletionIDs.size(), this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert->deleteButton(), &QAbstractButton::clicked, this, [this] { performDelete(); });
    connect(alert, &QDialog::finished, this, [this, alert] {
        if (m_deleteAlert == alert)
            m_showDeleteConfirmation = false;
    });
    m_deleteAlert = alert;
    alert->open();
}

void MeetingsListView::dismissDeleteConfirmation() {
    m_showDeleteConfirmation = false;
    if (m_deleteAlert)
        m_deleteAlert->close();
}

std::optional<QUuid> MeetingsListView::busyMeetingID() const {
    const bool busy = m_session.isStartingMeeting.value() || m_session.isRecording.value() ||
                      m_session.isWaitingForTranscription.value() || m_session.isGeneratingAISummary.value();
    return busy ? m_session.activeMeetingNoteId.value() : std::nullopt;
}

void MeetingsListView::performDelete() {
    QSet<QUuid> deleted(m_pendingDeletionIDs.begin(), m_pendingDeletionIDs.end());
    // The session would save into a note that no longer exists: the meeting
    // being recorded stays, and the user is told why.
    if (const auto busy = busyMeetingID(); busy && deleted.remove(*busy))
        m_session.userFeedbackMessage = recordingNotDeletedMessage;
    const auto next = m_viewModel.nextSelectionAfterDeletion(deleted, listedMeetingIDs());
    m_pendingDeletionIDs.clear();
    if (deleted.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, deleted, next] { m_viewModel.deleteMeetings(deleted, next); });
}

void MeetingsListView::setMeetingIDToRename(const std::optional<QUuid>& id) {
    m_meetingIDToRename = id;
    if (m_renameSheet) {
        auto* sheet = m_renameSheet.data();
        m_renameSheet.clear();
        sheet->close();
        sheet->deleteLater();
    }
    if (id)
        presentRenameSheet(*id);
}

void MeetingsListView::presentRenameSheet(const QUuid& id) {
    const auto& meetings = m_viewModel.meetings.value();
    const auto found = std::find_if(meetings.begin(), meetings.end(), [&](const Note& n) { return n.id == id; });
    QDialog* sheet = nullptr;
    if (found != meetings.end()) {
        const Note note = *found;
        sheet = new RenameMeetingView(note, [this, note](const QString& title) { applyRename(title, note); }, this);
    } else {
        sheet = new QDialog(this);
        sheet->setObjectName(QStringLiteral("renameMeetingView"));
        sheet->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(sheet);
        auto* text = new QLabel(QStringLiteral("Unable to load meeting details"), sheet);
        text->setFont(MeetingsStyle::font(14));
        layout->addWidget(text, 0, Qt::AlignCenter);
        QTimer::singleShot(500, sheet, [this] { setMeetingIDToRename(std::nullopt); });
    }
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_renameSheet == sheet)
            setMeetingIDToRename(std::nullopt);
    });
    m_renameSheet = sheet;
    sheet->open();
}

void MeetingsListView::applyRename(const QString& title, const Note& note) {
    Note renamed = note;
    renamed.title = title;
    renamed.updatedAt = IsoDate::now();
    QTimer::singleShot(0, this, [this, renamed] { storeNewTitle(renamed); });
    setMeetingIDToRename(std::nullopt);
}

void MeetingsListView::storeNewTitle(const Note& note) {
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
    m_notifier.updateNote(note, [self = QPointer<MeetingsListView>(this)](const Result<void>& written) {
        if (self && written)
            self->m_viewModel.normalizeSelection();
    });
}
