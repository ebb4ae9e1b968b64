/*
 * Joins the database queue to the lists and errors published on the main thread. Each load or
 * write takes a slot with reserveWrite() before its job is queued; the job, once done, leaves a
 * publishing step in that slot, and publishFinishedWrites() runs the steps strictly from the
 * front. Results therefore appear in the order of the calls. Searches and their snippets take no
 * slot: they carry a number and are dropped when it is no longer the latest. The count of writes
 * queued here and the stamp of the last listing tell an ordinary load what the file should hold.
 */
#include "DatabaseNotifier.h"

#include "CancelFlag.h"
#include "DatabaseManager.h"
#include "OpenProblem.h"
#include "StoreRefusal.h"
#include "platform/MainThread.h"
#include "platform/SharedInstance.h"

#include <QCoreApplication>

#include <algorithm>
#include <deque>
#include <mutex>

// One slot for each load or write not yet published. The mutex guards the deque and the fields of
// its slots, since a slot is filled on the database queue and emptied on the main thread.
struct DatabaseNotifier::PendingWrites {
    struct Slot {
        std::function<void()> publish;
        bool finished = false;
    };
    mutable std::mutex mutex;
    // In the order the writes were queued.
    std::deque<std::shared_ptr<Slot>> queued;
};

namespace {

// Notes of the same second keep the order they were read in, because the comparison is strict and
// the sort stable.
QList<Note> newestFirst(QList<Note> notes) {
    const auto newer = [](const Note& a, const Note& b) { return a.createdAt > b.createdAt; };
    // The store reads them in this order; only odd stored times need the sort.
    if (!std::is_sorted(notes.cbegin(), notes.cend(), newer))
        std::stable_sort(notes.begin(), notes.end(), newer);
    return notes;
}

} // namespace

DatabaseNotifier& DatabaseNotifier::shared() {
    return SharedInstance<DatabaseNotifier>::get("DatabaseNotifier");
}

DatabaseNotifier::DatabaseNotifier(DatabaseManager& databaseManager)
    : databaseManager(databaseManager), m_pendingWrites(std::make_shared<PendingWrites>()) {
    // Whatever road the application ends by, nothing queued is lost, and the
    // check for damage, which writes nothing, does not hold the quit.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &m_context, [this] {
        this->databaseManager.stopCheck();
        waitForPendingWrites();
    });
    // Set before the watch and the check below can report anything: tellOpenProblem() then keeps
    // the opening's problem over whatever they find.
    openProblem = databaseManager.openProblem();
    // Watching starts before the first load, so damage which that load reports through `error` is
    // caught.
    m_damageWatch = error.subscribe([this](const std::optional<Error>& failure) {
        if (StoreRefusal::meansDamage(failure))
            tellOpenProblem(OpenProblem::damaged(this->databaseManager.databasePath()));
    });
    // The read runs on the database queue, so it starts now, while the window is made.
    loadNotes();
    this->databaseManager.checkAtStart(&m_context, [this](const Result<std::optional<Error>>& found) {
        if (found && found.value())
            tellOpenProblem(*found.value());
    });
}

void DatabaseNotifier::tellOpenProblem(const Error& problem) {
    if (!openProblem.value())
        openProblem = problem;
}

DatabaseNotifier::~DatabaseNotifier() {
    // Raised before the wait, so that a search still on the queue can stop early instead of being
    // sat through.
    if (m_searchCancel)
        m_searchCancel->cancel();
    // The queued writes reach the file; their publishing goes with the notifier.
    databaseManager.waitForQueue();
}

// An ordinary load is dropped while another is under way. A forced one always goes ahead, leaves
// `isLoading` alone and passes no stamp, so it cannot be answered with the list already shown.
void DatabaseNotifier::loadNotes(bool force) {
    if (isLoading.value() && !force)
        return;
    if (!force)
        isLoading = true;
    error = std::nullopt;
    // In the publishing order of the writes, so the list it publishes is never
    // older than one a write before it published.
    auto finish = reserveWrite();
    // Taken on the main thread as the load is queued: these writes run before the read, so the
    // listing's stamp already includes them. Later ones are added by listedStamp().
    const quint64 writesBefore = m_writesQueued;
    databaseManager.queueListing(
        [this, finish, force, writesBefore](Result<std::optional<NoteListing>> loaded) {
            // Sorted here, off the main thread.
            if (loaded && loaded.value())
                loaded.value()->notes = newestFirst(std::move(loaded.value()->notes));
            finish([this, loaded = std::move(loaded), force, writesBefore] {
                publishLoaded(loaded, force, writesBefore);
            });
        },
        force ? std::nullopt : listedStamp());
}

// Runs in the load's turn on the main thread. After a failure the old list, `hasLoadedData` and
// `m_listed` stay as they were, and only `error` tells of it.
void DatabaseNotifier::publishLoaded(const Result<std::optional<NoteListing>>& loaded, bool force,
                                     quint64 writesBefore) {
    if (!loaded) {
        error = loaded.error();
    } else if (const auto& listing = loaded.value()) {
        m_listed = Listed{listing->stamp, writesBefore};
        notes = listing->notes;
        hasLoadedData = true;
    } else {
        // The file holds what the list shows: it is published again, as a read of it would be.
        notes = notes.value();
        hasLoadedData = true;
    }
    // Only an ordinary load set the flag; a forced one clearing it would end the loading state of
    // a load still waiting.
    if (!force)
        isLoading = false;
}

// Example: a listing read after 3 queued writes has stamp.writes 40. With 5 writes queued by now,
// the file should stand at 40 + (5 - 3) = 42 when the next load has its turn, as that load runs
// behind them.
std::optional<ListingStamp> DatabaseNotifier::listedStamp() const {
    if (!m_listed)
        return std::nullopt;
    ListingStamp stamp = m_listed->stamp;
    stamp.writes += qint64(m_writesQueued - m_listed->writesBefore);
    return stamp;
}

// Takes a slot like a write, so texts read before a later update are also published before it and
// cannot cover it. It is not counted in `m_writesQueued`, as it changes nothing in the file.
void DatabaseNotifier::loadTexts(const QUuid& id) {
    auto finish = reserveWrite();
    databaseManager.queueGetNote(id, [this, finish](Result<std::optional<Note>> found) {
        finish([this, found = std::move(found)] { publishTexts(found); });
    });
}

void DatabaseNotifier::publishTexts(const Result<std::optional<Note>>& found) {
    if (!found) {
        error = found.error();
        return;
    }
    // A note deleted meanwhile is gone from the list by its delete's publishing.
    if (!found.value())
        return;
    const Note& stored = *found.value();
    auto changed = notes.value();
    const auto entry = std::find(changed.begin(), changed.end(), stored);
    // Replacing in place is right only while the creation time is the same; with another one the
    // row could break the newest-first order.
    if (entry == changed.end() || entry->createdAt != stored.createdAt)
        return;
    *entry = stored;
    notes = std::move(changed);
}

void DatabaseNotifier::publishWritten(QList<Note> changed) {
    error = std::nullopt;
    notes = std::move(changed);
    hasLoadedData = true;
}

// Call it on the main thread, before queuing the job: the place is fixed here, not when the job
// ends. The function returned must be called in the end, even for a failure, since an unfinished
// slot holds back every one behind it and keeps waitForPendingWrites() looping. It holds the slots
// by shared pointer and uses `this` only inside the step posted to `context`.
std::function<void(std::function<void()>)> DatabaseNotifier::reserveWrite() {
    auto slot = std::make_shared<PendingWrites::Slot>();
    {
        const std::lock_guard lock(m_pendingWrites->mutex);
        m_pendingWrites->queued.push_back(slot);
    }
    return [pending = m_pendingWrites, slot, context = &m_context, this](std::function<void()> publish) {
        {
            // Step and flag change under one lock, so the main thread never finds a finished slot
            // without its step.
            const std::lock_guard lock(pending->mutex);
            slot->publish = std::move(publish);
            slot->finished = true;
        }
        MainThread::post(context, [this] { publishFinishedWrites(); });
    };
}

// Example: slots A, B, C, and B finishes first. The front, A, is unfinished, so nothing runs. When
// A finishes, this call runs A and then B and stops at C. Calls posted for steps already run find
// nothing to do and return.
void DatabaseNotifier::publishFinishedWrites() {
    for (;;) {
        std::function<void()> publish;
        {
            const std::lock_guard lock(m_pendingWrites->mutex);
            auto& queued = m_pendingWrites->queued;
            if (queued.empty() || !queued.front()->finished)
                return;
            publish = std::move(queued.front()->publish);
            // Removed before its step runs, so a `done` that calls waitForPendingWrites() does not
            // wait for its own slot.
            queued.pop_front();
        }
        // Unlocked: a completion may queue another write.
        publish();
    }
}

// Also true for loads, and for work that is in the file but not yet published.
bool DatabaseNotifier::hasPendingWrites() const {
    const std::lock_guard lock(m_pendingWrites->mutex);
    return !m_pendingWrites->queued.empty();
}

void DatabaseNotifier::waitForPendingWrites() {
    while (hasPendingWrites()) {
        // The main thread is blocked here, so the posted calls cannot run; the steps are published
        // directly. The loop goes round again because a step may queue more work.
        databaseManager.waitForQueue();
        publishFinishedWrites();
    }
}

void DatabaseNotifier::saveNote(const Note& note, bool reload, WriteCompletion done) {
    // Counted when queued, not when written: a load queued next runs after this write and must
    // expect it in the file.
    ++m_writesQueued;
    auto finish = reserveWrite();
    databaseManager.queueSave(note, [this, finish, reload, done = std::move(done)](Result<Note> saved) {
        finish([this, saved = std::move(saved), reload, done] { publishSaved(saved, reload, done); });
    });
}

// A failed save leaves the list as it was. A successful one first takes out any row with the same
// id, so saving a stored note again moves it rather than doubling it.
void DatabaseNotifier::publishSaved(const Result<Note>& saved, bool reload, const WriteCompletion& done) {
    if (!saved) {
        error = saved.error();
        if (done)
            done(saved.error());
        return;
    }
    const Note& stored = saved.value();
    auto changed = notes.value();
    changed.removeIf([&](const Note& existing) { return existing.id == stored.id; });
    // A load lists notes created in the same second in the order they were
    // written, so the newest row goes after them; without a reload it stays in
    // front of them.
    const auto loadedPosition = std::find_if(changed.begin(), changed.end(), [&](const Note& existing) {
        return existing.createdAt < stored.createdAt;
    });
    // Example: the list holds 10:02, A at 10:01 and 10:00, and B at 10:01 is saved. With `reload`
    // B goes before 10:00, behind A; without it B goes before A, the two positions differ and
    // `m_listed` is dropped. With no other note at 10:01 both give the same place.
    const auto position =
        reload ? loadedPosition : std::find_if(changed.begin(), changed.end(), [&](const Note& existing) {
            return existing.createdAt <= stored.createdAt;
        });
    // A list in another order than a read's is read again by the next load.
    if (position != loadedPosition)
        m_listed.reset();
    changed.insert(position, stored);
    if (reload) {
        publishWritten(std::move(changed));
    } else {
        // Unlike publishWritten(), this leaves an error published earlier standing.
        notes = std::move(changed);
        hasLoadedData = true;
    }
    if (done)
        done({});
}

void DatabaseNotifier::updateNote(const Note& note, WriteCompletion done) {
    ++m_writesQueued;
    auto finish = reserveWrite();
    databaseManager.queueUpdate(note, [this, finish, done = std::move(done)](Result<Note> updated) {
        finish([this, updated = std::move(updated), done] { publishUpdated(updated, done); });
    });
}

void DatabaseNotifier::changeNote(const QUuid& id, std::function<void(Note&)> change, WriteCompletion done,
                                  bool callerTells) {
    ++m_writesQueued;
    auto finish = reserveWrite();
    databaseManager.queueChange(
        id, std::move(change), [this, finish, done = std::move(done), callerTells](Result<Note> updated) {
            finish([this, updated = std::move(updated), done, callerTells] {
                publishUpdated(updated, done, callerTells);
            });
        });
}

void DatabaseNotifier::publishUpdated(const Result<Note>& updated, const WriteCompletion& done, bool callerTells) {
    if (!updated) {
        // With `callerTells` an ordinary failure reaches only `done`. Damage still goes to
        // `error`, because the watch set up in the constructor learns of it there.
        const bool told = callerTells && !StoreRefusal::meansDamage(updated.error());
        if (updated.error() != DatabaseManager::noteNotFoundError() && !told)
            error = updated.error();
        if (done)
            done(updated.error());
        return;
    }
    const Note& stored = updated.value();
    auto changed = notes.value();
    const auto entry = std::find(changed.begin(), changed.end(), stored);
    // An update keeps the row's place; a list that lacks the note, or holds
    // another creation time for it, is out of step with the file.
    if (entry == changed.end() || entry->createdAt != stored.createdAt) {
        // Forced, since an ordinary load might be dropped or answered with this same list. It
        // publishes in a later slot, so `done` below runs before the corrected list is there.
        loadNotes(true);
    } else {
        *entry = stored;
        publishWritten(std::move(changed));
    }
    if (done)
        done({});
}

void DatabaseNotifier::deleteNote(const QUuid& id, WriteCompletion done) {
    deleteNotes({id}, std::move(done));
}

void DatabaseNotifier::deleteNotes(const QList<QUuid>& ids, WriteCompletion done) {
    // Nothing is queued, so `done` runs at once, before this returns and ahead of writes still
    // pending.
    if (ids.isEmpty()) {
        if (done)
            done({});
        return;
    }
    ++m_writesQueued;
    auto finish = reserveWrite();
    databaseManager.queueDelete(ids, [this, finish, ids, done = std::move(done)](Result<void> deleted) {
        finish([this, ids, deleted = std::move(deleted), done] { publishDeleted(ids, deleted, done); });
    });
}

void DatabaseNotifier::publishDeleted(const QList<QUuid>& ids, const Result<void>& deleted,
                                      const WriteCompletion& done) {
    if (!deleted) {
        // Which rows a failed delete left is for the file to say.
        loadNotes(true);
        // Set after loadNotes(), which clears `error` as it starts; the other way round the
        // failure would be wiped.
        error = deleted.error();
    } else {
        const QSet<QUuid> gone(ids.begin(), ids.end());
        auto changed = notes.value();
        changed.removeIf([&](const Note& existing) { return gone.contains(existing.id); });
        publishWritten(std::move(changed));
    }
    if (done)
        done(deleted);
}

void DatabaseNotifier::publishAllNotesAsResults() {
    QList<SearchResult> all;
    for (const auto& note : notes.value())
        all.append(SearchResult::unfiltered(note));
    // Zero before the results go out, so that a loadSnippets() call they prompt does nothing.
    m_publishedSearch = 0;
    searchResults = std::move(all);
}

// Every call takes a new number, an empty query too, so answers still on their way become stale.
// Example: "a" is search 1 and "ab" search 2; the answer to 1 finds 2 as the latest and returns,
// and `isSearching` stays set until 2 answers.
void DatabaseNotifier::search(const QString& query) {
    const auto searchNumber = ++m_latestSearch;
    if (m_searchCancel)
        m_searchCancel->cancel();
    // A new flag each time: the raised one is still held by the older search and must stay raised.
    m_searchCancel = std::make_shared<CancelFlag>();
    m_snippetsAsked.clear();
    if (query.isEmpty()) {
        publishAllNotesAsResults();
        isSearching = false;
        return;
    }
    isSearching = true;
    m_searchQuery = query;
    m_searchTerms = SearchResult::parseSearchQuery(SearchResult::searchableQuery(query));
    databaseManager.searchNotesWithSnippets(
        m_searchQuery, m_searchTerms, false, &m_context,
        [this, searchNumber](Result<QList<SearchResult>> results) {
            // A slower, older search must not replace what a newer query shows.
            if (searchNumber != m_latestSearch)
                return;
            if (results) {
                m_publishedSearch = searchNumber;
                searchResults = std::move(results).value();
            } else {
                error = results.error();
                // The whole list stands in for the failed search, rather than hits of an older
                // query.
                publishAllNotesAsResults();
            }
            isSearching = false;
        },
        SearchScope{snippetRowsAtOnce, m_searchCancel});
}

void DatabaseNotifier::loadSnippets(const QList<QUuid>& ids) {
    // While a newer search runs, the rows shown belong to the older one but `m_searchTerms`
    // already to the newer. The test for 0 is needed on its own: before the first search both
    // numbers are 0.
    if (m_publishedSearch == 0 || m_publishedSearch != m_latestSearch)
        return;
    const QSet<QUuid> wanted(ids.begin(), ids.end());
    QList<QUuid> asked;
    for (const auto& result : searchResults.value()) {
        if (result.snippetsPending && wanted.contains(result.id) && !m_snippetsAsked.contains(result.id))
            asked.append(result.id);
    }
    if (asked.isEmpty())
        return;
    const QSet<QUuid> askedSet(asked.begin(), asked.end());
    // Marked before the read is queued, so rows that come into view again meanwhile are not asked
    // for twice.
    m_snippetsAsked.unite(askedSet);
    const auto searchNumber = m_latestSearch;
    databaseManager.loadSnippets(
        m_searchQuery, m_searchTerms, false, asked, m_searchCancel, &m_context,
        [this, searchNumber, askedSet](Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>> snippets) {
            // Nothing to unmark here: the newer search has already emptied `m_snippetsAsked`.
            if (searchNumber != m_latestSearch)
                return;
            if (!snippets) {
                m_snippetsAsked.subtract(askedSet);
                error = snippets.error();
                return;
            }
            fillSnippets(askedSet, snippets.value());
        });
}

void DatabaseNotifier::fillSnippets(const QSet<QUuid>& asked,
                                    const QHash<QUuid, QList<SearchResult::MatchSnippet>>& snippets) {
    auto filled = searchResults.value();
    for (auto& result : filled) {
        if (!result.snippetsPending || !asked.contains(result.id))
            continue;
        result.snippetsPending = false;
        // A row missing from the answer gets an empty list and is no longer pending, so it is not
        // asked for again.
        result.matchingSnippets = snippets.value(result.id);
    }
    searchResults = std::move(filled);
}
