#pragma once

#include "store/Note.h"
#include "store/SearchResult.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>
#include <vector>

// The rows of the meetings list: day headers each followed by that day's
// meetings, or one flat run of search hits. Rows carry plain values; the
// delegate paints them. Selection and the recorded meeting are held here only to
// be painted and told; the meetings view model owns the selection. A screen
// reader reads a meeting's row by its title, day and time and whether it
// records, and a hit's snippet as its description; headers can't be selected.
//
// Main thread only.
class MeetingsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { header, meeting, searchResult };
    enum Role {
        KindRole = Qt::UserRole + 1,
        IdRole,
        TimeRole,
        SnippetRole,
        // A hit whose excerpts are still to be made (SearchResult::snippetsPending).
        SnippetsPendingRole,
        SelectedRole,
        ActiveRecordingRole,
    };

    struct DayGroup {
        QDateTime dayStart;
        QList<Note> notes;
    };

    explicit MeetingsListModel(QObject* parent = nullptr);

    // Groups the notes by the local day they were created, newest day first;
    // within a day the notes keep the given order.
    static QList<DayGroup> groupNotesByDay(const QList<Note>& notes);
    // "Tue, 3 June 2025": English whatever the user's language, in the local time zone.
    static QString dayHeaderTitle(const QDateTime& dayStart);

    // Both take the list as it is (no copy of its notes) and reset the model once.
    void showDayGroups(const QList<Note>& notes);
    void showSearchResults(const QList<SearchResult>& results);
    void setSelectedIds(const QSet<QUuid>& ids);
    void setActiveRecordingId(const std::optional<QUuid>& id);

    RowKind kind(int row) const { return m_rows.at(row).kind; }
    QUuid idAt(int row) const;
    // The row of a meeting or hit; -1 when it is not listed.
    int rowOf(const QUuid& id) const;
    std::optional<QUuid> activeRecordingId() const { return m_activeRecordingId; }
    const QSet<QUuid>& selectedIds() const { return m_selectedIds; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        RowKind kind;
        // Into m_days, m_notes or m_results, by kind.
        int source;
    };
    // A run of notes of one local day: m_notes[first, first + count).
    struct DayRun {
        QDate day;
        qsizetype first;
        qsizetype count;
    };
    // The notes' days as runs, newest day first; none when a day comes again
    // after an older one (the notes are not newest first).
    static std::optional<std::vector<DayRun>> dayRuns(const QList<Note>& notes);
    const Note& noteAt(const Row& row) const;
    QString titleOf(const Row& row) const;
    // "Weekly sync, Tue, 3 June 2025, 09:30, recording": what a screen reader says of a row.
    QString spokenRow(const Row& row) const;
    void notifyAllRows(const QList<int>& roles);

    std::vector<Row> m_rows;
    // The headers' days; their titles are made when painted.
    QList<QDate> m_days;
    QList<Note> m_notes;
    QList<SearchResult> m_results;
    // Made when first asked for: most row changes never need it.
    mutable std::optional<QHash<QUuid, int>> m_rowOfId;
    QSet<QUuid> m_selectedIds;
    std::optional<QUuid> m_activeRecordingId;
};
