#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class DatabaseNotifier;
class MeetingsViewModel;
class RecordingViewModel;
struct Note;

// Deleting and renaming meetings from the list, without the alert and the
// sheet: which meetings a row's action applies to, the deletion the alert asks
// to confirm, the deletion with the selection that follows it (never of the
// meeting the session is starting, recording or finishing), and the rename of
// one meeting with the storing of its new title. The list presents the alert
// and the sheet when told to.
//
// Main thread only.
class MeetingsListEditor : public QObject {
    Q_OBJECT
public:
    // The meetings listed, in the list's order.
    using ListedMeetingIDs = std::function<QList<QUuid>()>;

    MeetingsListEditor(MeetingsViewModel& viewModel, RecordingViewModel& session, DatabaseNotifier& notifier,
                       ListedMeetingIDs listedMeetingIDs, QObject* parent = nullptr);

    // A row's action applies to the whole selection when the row is part of a
    // multi-selection, else to the row alone.
    QSet<QUuid> actionTargetIDs(const QUuid& id) const;
    QString deleteLabel(const QUuid& id) const;

    // Asks for the confirmation of deleting `ids` (nothing when empty).
    void requestDelete(const QSet<QUuid>& ids);
    QList<QUuid> orderedDeletionIDs(const QSet<QUuid>& ids) const;
    // Deletes the pending meetings and selects the one after them.
    void performDelete();
    bool showDeleteConfirmation() const { return m_showDeleteConfirmation; }
    // The alert went away, confirmed or not.
    void deleteConfirmationClosed() { m_showDeleteConfirmation = false; }
    const QList<QUuid>& pendingDeletionIDs() const { return m_pendingDeletionIDs; }

    void setMeetingIDToRename(const std::optional<QUuid>& id);
    std::optional<QUuid> meetingIDToRename() const { return m_meetingIDToRename; }
    // The loaded meeting with that id, if any.
    std::optional<Note> meeting(const QUuid& id) const;
    // Stores `title` as the meeting's new title on the next turn and ends the rename.
    void applyRename(const QString& title, const Note& note);
    void storeNewTitle(const Note& note);

signals:
    void deleteConfirmationRequested();
    void meetingIDToRenameChanged();

private:
    // The active meeting while it starts, records (also paused) or finishes.
    std::optional<QUuid> busyMeetingID() const;

    MeetingsViewModel& m_viewModel;
    RecordingViewModel& m_session;
    DatabaseNotifier& m_notifier;
    ListedMeetingIDs m_listedMeetingIDs;
    bool m_showDeleteConfirmation = false;
    QList<QUuid> m_pendingDeletionIDs;
    std::optional<QUuid> m_meetingIDToRename;
};
