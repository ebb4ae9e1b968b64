#pragma once

#include "Note.h"
#include "SearchResult.h"
#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

class DatabaseNotifier;

// The model behind the meetings list: mirrors the notifier's notes, lists all
// of them or the current search's results, and keeps the multi-selection
// (selected set, primary meeting, Shift anchor) in its normal form.
// Main thread only.
class MeetingsViewModel : public ObservableObject {
public:
    explicit MeetingsViewModel(DatabaseNotifier& notifier);
    ~MeetingsViewModel();
    MeetingsViewModel(const MeetingsViewModel&) = delete;
    MeetingsViewModel& operator=(const MeetingsViewModel&) = delete;

    Published<QList<Note>> meetings{*this};
    Published<QList<Note>> filteredMeetings{*this};
    Published<QList<SearchResult>> searchResults{*this};
    Published<QSet<QUuid>> selectedMeetingIDs{*this};
    Published<std::optional<QUuid>> primarySelectedMeetingID{*this};
    Published<std::optional<QUuid>> selectionAnchorMeetingID{*this};
    Published<bool> isLoading{*this, false};
    Published<bool> isSearching{*this, false};
    Published<QString> searchQuery{*this};
    // The store's last error, with what to do when the user can mend it.
    Published<std::optional<QString>> errorMessage{*this};
    Published<bool> hasLoadedInitialData{*this, false};
    Published<bool> isListFocused{*this, false};
    Published<bool> isListVisible{*this, false};

    void search(const QString& query);
    // For the rows that come into view while a search is listed: makes their
    // excerpts still pending (SearchResult::snippetsPending) and lists the
    // results again with them (DatabaseNotifier::loadSnippets).
    void loadSnippets(const QList<QUuid>& ids);
    QList<QUuid> visibleMeetingIDs() const;
    bool canSelectAll() const;
    bool canOpenSelection() const;
    bool canDeleteSelection() const;
    QList<QUuid> orderedSelectedMeetingIDs(const std::optional<QList<QUuid>>& visible = std::nullopt) const;
    void selectMeeting(const std::optional<QUuid>& id);
    void clearSelection();
    void selectAll();
    void handleClick(const QUuid& id, bool shift, bool command, const QList<QUuid>& visible);
    void moveSelection(const QList<QUuid>& visible, qint64 delta, bool extend);
    std::optional<QUuid> nextSelectionAfterDeletion(const QSet<QUuid>& deleted, const QList<QUuid>& visible) const;
    void deleteMeetings(const QSet<QUuid>& deleted, const std::optional<QUuid>& next);
    void normalizeSelection();

private:
    bool isSearchActive() const { return !searchQuery.value().isEmpty(); }
    void pruneSelection();
    // Selects V[from..to] (either order) with the given primary and anchor.
    void selectRange(const QList<QUuid>& visible, qsizetype from, qsizetype to, const QUuid& primary,
                     const QUuid& anchor);

    DatabaseNotifier& notifier;
    std::vector<Subscription> cancellables;
    // Drops the scheduled first load when the model goes away before it runs.
    QObject m_context;
};
