/*
 * Takes in notes, search results, flags and errors through callbacks set up in the constructor,
 * and sends loads, searches and deletions back to the notifier. Whether the query is empty decides
 * which of the two feeds may fill the list. Each place here that replaces the list then prunes the
 * selection against it, and pruning ends in normalizeSelection, which makes the primary meeting
 * and the anchor agree with the selected set. Clicks and key moves work on a row order passed in
 * by the caller, while selectMeeting checks ids against the model's own list.
 */
#include "MeetingsViewModel.h"

#include "DatabaseNotifier.h"
#include "StoreRefusal.h"

#include "platform/Log.h"
#include "platform/MainThread.h"

// Only the model that raises the count from zero schedules a load; later ones just subscribe.
MeetingsViewModel::MeetingsViewModel(DatabaseNotifier& notifier) : notifier(notifier) {
    if (notifier.activeSubscribers++ == 0) {
        auto* target = &notifier;
        // The notifier's own first load serves the first model too.
        MainThread::post(&m_context, [target] {
            // Tested when the posted call runs, not when it is posted, so a load that finished in
            // between is not repeated.
            if (!target->hasLoadedData.value())
                target->loadNotes();
        });
    }
    cancellables.push_back(notifier.notes.subscribe([this](const QList<Note>& notes) {
        meetings = notes;
        // During a search the list keeps its results, and the new notes wait in `meetings` until
        // the query is cleared.
        if (!isSearchActive())
            filteredMeetings = notes;
        pruneSelection();
    }));
    cancellables.push_back(notifier.searchResults.subscribe([this](const QList<SearchResult>& results) {
        // Results can arrive after the query was cleared; taking them then would overwrite the
        // full list that search() has put back.
        if (!isSearchActive())
            return;
        searchResults = results;
        QList<Note> listed;
        listed.reserve(results.size());
        for (const auto& result : results)
            listed.append(result.note);
        filteredMeetings = std::move(listed);
        pruneSelection();
    }));
    cancellables.push_back(notifier.isLoading.subscribe([this](bool value) { isLoading = value; }));
    cancellables.push_back(notifier.isSearching.subscribe([this](bool value) { isSearching = value; }));
    cancellables.push_back(notifier.error.subscribe([this](const std::optional<Error>& error) {
        // What the store said goes to the log; the user reads what it means for them.
        if (error)
            Log("MeetingsViewModel").error("The notes store failed: %s", qPrintable(error->description));
        errorMessage = error ? std::optional(StoreRefusal::describe(*error)) : std::nullopt;
    }));
    cancellables.push_back(notifier.hasLoadedData.subscribe([this](bool value) { hasLoadedInitialData = value; }));
}

MeetingsViewModel::~MeetingsViewModel() {
    // The callbacks capture `this`, so they are dropped before the model gives up its place in the
    // count.
    cancellables.clear();
    notifier.activeSubscribers = std::max<qint64>(0, notifier.activeSubscribers - 1);
}

// The query is stored first because the results callback reads it to decide whether to accept what
// arrives. A query of spaces still counts as a search. Clearing the query asks nothing of the
// notifier: the list and the unfiltered results are rebuilt from `meetings` at once.
void MeetingsViewModel::search(const QString& query) {
    searchQuery = query;
    if (!query.isEmpty()) {
        isSearching = true;
        notifier.search(query);
        return;
    }
    filteredMeetings = meetings.value();
    QList<SearchResult> all;
    for (const auto& meeting : meetings.value())
        all.append(SearchResult::unfiltered(meeting));
    searchResults = std::move(all);
    isSearching = false;
    pruneSelection();
}

void MeetingsViewModel::loadSnippets(const QList<QUuid>& ids) {
    if (isSearchActive())
        notifier.loadSnippets(ids);
}

QList<QUuid> MeetingsViewModel::visibleMeetingIDs() const {
    QList<QUuid> ids;
    for (const auto& meeting : filteredMeetings.value())
        ids.append(meeting.id);
    return ids;
}

bool MeetingsViewModel::canSelectAll() const {
    return isListVisible.value() && isListFocused.value() && !filteredMeetings.value().isEmpty();
}

// Looks at the primary meeting, where canDeleteSelection looks at the whole set; after
// normalizeSelection either both are present or neither is.
bool MeetingsViewModel::canOpenSelection() const {
    return isListVisible.value() && isListFocused.value() && primarySelectedMeetingID.value().has_value();
}

bool MeetingsViewModel::canDeleteSelection() const {
    return isListVisible.value() && isListFocused.value() && !selectedMeetingIDs.value().isEmpty();
}

// A set has no order, so the list is walked instead: with A, B, C, D listed and D and B selected,
// the result is B, D. Selected ids outside the list are left out, and an empty list passed in
// gives an empty result, not the model's own list.
QList<QUuid> MeetingsViewModel::orderedSelectedMeetingIDs(const std::optional<QList<QUuid>>& visible) const {
    const auto ids = visible ? *visible : visibleMeetingIDs();
    QList<QUuid> ordered;
    for (const auto& id : ids) {
        if (selectedMeetingIDs.value().contains(id))
            ordered.append(id);
    }
    return ordered;
}

// An id that is absent or not listed clears the selection instead of leaving the old one standing.
void MeetingsViewModel::selectMeeting(const std::optional<QUuid>& id) {
    if (!id || !visibleMeetingIDs().contains(*id)) {
        clearSelection();
        return;
    }
    selectedMeetingIDs = QSet<QUuid>{*id};
    primarySelectedMeetingID = id;
    selectionAnchorMeetingID = id;
}

void MeetingsViewModel::clearSelection() {
    selectedMeetingIDs = QSet<QUuid>();
    primarySelectedMeetingID = std::nullopt;
    selectionAnchorMeetingID = std::nullopt;
}

void MeetingsViewModel::selectAll() {
    const auto visible = visibleMeetingIDs();
    if (visible.isEmpty()) {
        clearSelection();
        return;
    }
    const QSet<QUuid> all(visible.begin(), visible.end());
    selectedMeetingIDs = all;
    // A primary meeting and anchor that are still listed survive, so selecting all does not move
    // the user's place. The primary is settled first because the anchor falls back to it.
    const auto primary = primarySelectedMeetingID.value();
    if (!primary || !all.contains(*primary))
        primarySelectedMeetingID = visible.first();
    const auto anchor = selectionAnchorMeetingID.value();
    if (!anchor || !all.contains(*anchor))
        selectionAnchorMeetingID = primarySelectedMeetingID.value();
}

// Both positions must be valid indexes into `visible`. The range replaces the old set: from 4 to 2
// selects rows 2, 3 and 4 and nothing else.
void MeetingsViewModel::selectRange(const QList<QUuid>& visible, qsizetype from, qsizetype to, const QUuid& primary,
                                    const QUuid& anchor) {
    QSet<QUuid> range;
    for (auto i = std::min(from, to); i <= std::max(from, to); ++i)
        range.insert(visible.at(i));
    selectedMeetingIDs = range;
    primarySelectedMeetingID = primary;
    selectionAnchorMeetingID = anchor;
}

void MeetingsViewModel::handleClick(const QUuid& id, bool shift, bool command, const QList<QUuid>& visible) {
    if (!visible.contains(id))
        return;
    const auto anchor = selectionAnchorMeetingID.value();
    const auto primary = primarySelectedMeetingID.value();
    // Shift wins when both keys are held. The anchor stays put, so later Shift clicks pivot on it:
    // in A to E with anchor B, a click on D selects B, C, D, and a following one on A selects A,
    // B.
    if (shift) {
        QUuid start = id;
        if (anchor && visible.contains(*anchor))
            start = *anchor;
        else if (primary)
            start = *primary;
        const auto startPosition = visible.indexOf(start);
        // Reached only when the start came from a primary meeting that is not in `visible`; the
        // click then acts as a plain one.
        if (startPosition < 0) {
            selectMeeting(id);
            return;
        }
        selectRange(visible, startPosition, visible.indexOf(id), id, start);
        return;
    }
    if (command) {
        auto selected = selectedMeetingIDs.value();
        if (selected.contains(id)) {
            selected.remove(id);
            selectedMeetingIDs = selected;
            // The reduced set is already stored, which orderedSelectedMeetingIDs relies on. With
            // A, B and D selected and D primary, taking D out makes B primary, and the anchor
            // follows if it was D too.
            if (primary == id) {
                const auto remaining = orderedSelectedMeetingIDs(visible);
                primarySelectedMeetingID = remaining.isEmpty() ? std::nullopt : std::optional(remaining.last());
            }
            if (anchor == id)
                selectionAnchorMeetingID = primarySelectedMeetingID.value();
            normalizeSelection();
        } else {
            selected.insert(id);
            selectedMeetingIDs = selected;
            primarySelectedMeetingID = id;
            selectionAnchorMeetingID = id;
        }
        return;
    }
    selectMeeting(id);
}

// Moves from the primary meeting and stops at the ends: in five rows, position 3 plus 4 is cut to
// 4. With no listed primary the first row is selected, whatever `delta` is.
void MeetingsViewModel::moveSelection(const QList<QUuid>& visible, qint64 delta, bool extend) {
    if (visible.isEmpty())
        return;
    const auto primary = primarySelectedMeetingID.value();
    if (!primary || !visible.contains(*primary)) {
        selectMeeting(visible.first());
        return;
    }
    const qint64 last = visible.size() - 1;
    const auto target = std::clamp<qint64>(visible.indexOf(*primary) + delta, 0, last);
    if (!extend) {
        selectMeeting(visible.at(target));
        return;
    }
    const auto anchor = selectionAnchorMeetingID.value();
    // The far end stays at the anchor while the primary moves, so reversing shrinks the range:
    // anchor 1, primary 3 and a delta of -1 leave rows 1 and 2.
    const auto start = anchor && visible.contains(*anchor) ? *anchor : *primary;
    selectRange(visible, visible.indexOf(start), target, visible.at(target), start);
}

// `visible` must be the order before the deletion, with the deleted ids still in it. The row after
// the last deleted one is preferred, then the nearest one kept above it: from A, B, C, D, deleting
// B and C gives D, and deleting C and D gives B. If no deleted id is listed, the first row is
// returned.
std::optional<QUuid> MeetingsViewModel::nextSelectionAfterDeletion(const QSet<QUuid>& deleted,
                                                                   const QList<QUuid>& visible) const {
    if (visible.isEmpty())
        return std::nullopt;
    QList<QUuid> remaining;
    qsizetype lastDeleted = -1;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (deleted.contains(visible.at(i)))
            lastDeleted = i;
        else
            remaining.append(visible.at(i));
    }
    if (remaining.isEmpty())
        return std::nullopt;
    if (lastDeleted < 0)
        return remaining.first();
    for (auto i = lastDeleted + 1; i < visible.size(); ++i) {
        if (!deleted.contains(visible.at(i)))
            return visible.at(i);
    }
    for (auto i = lastDeleted - 1; i >= 0; --i) {
        if (!deleted.contains(visible.at(i)))
            return visible.at(i);
    }
    return std::nullopt;
}

void MeetingsViewModel::deleteMeetings(const QSet<QUuid>& deleted, const std::optional<QUuid>& next) {
    notifier.deleteNotes(QList<QUuid>(deleted.begin(), deleted.end()));
    // `next` is checked against the list as it stands after the call to the notifier; if it is not
    // there, the selection is only pruned.
    if (next && visibleMeetingIDs().contains(*next))
        selectMeeting(next);
    else
        pruneSelection();
}

void MeetingsViewModel::pruneSelection() {
    // Looks the few selected ids up while passing the listed notes once, with
    // no set of every listed id: the list may hold tens of thousands.
    const auto& selected = selectedMeetingIDs.value();
    QSet<QUuid> kept;
    if (!selected.isEmpty()) {
        for (const auto& meeting : filteredMeetings.value()) {
            if (selected.contains(meeting.id))
                kept.insert(meeting.id);
        }
    }
    selectedMeetingIDs = std::move(kept);
    normalizeSelection();
}

// Afterwards an empty set has no primary or anchor, a single meeting is both, and in a larger set
// both are members of it.
void MeetingsViewModel::normalizeSelection() {
    const auto selected = selectedMeetingIDs.value();
    if (selected.isEmpty()) {
        primarySelectedMeetingID = std::nullopt;
        selectionAnchorMeetingID = std::nullopt;
        return;
    }
    if (selected.size() == 1) {
        primarySelectedMeetingID = *selected.begin();
        selectionAnchorMeetingID = *selected.begin();
        return;
    }
    const auto primary = primarySelectedMeetingID.value();
    if (!primary || !selected.contains(*primary)) {
        const auto ordered = orderedSelectedMeetingIDs();
        // The first selected meeting in list order takes over; if none of them is listed, an
        // arbitrary member keeps the primary inside the set.
        primarySelectedMeetingID = ordered.isEmpty() ? *selected.begin() : ordered.first();
    }
    const auto anchor = selectionAnchorMeetingID.value();
    if (!anchor || !selected.contains(*anchor))
        selectionAnchorMeetingID = primarySelectedMeetingID.value();
}
