/*
 * Puts the work on the notes file in turns of one serial queue, so a read sees what the writes
 * queued before it left. Blocking calls use sync and return the result; the queue calls run their
 * callback inside the turn; the calls that take a context go through runAsync, which carries the
 * result to the main thread. The turns share m_writes, which dates a listing, and the state of the
 * damage check, which starts once, runs on its own thread and reports back through the queue. Code
 * already running in a turn uses the OnQueue helpers, since a sync from there would wait for
 * itself.
 */
#include "DatabaseManager.h"

#include "DamageCheck.h"
#include "IsoDate.h"
#include "SQLiteManager.h"
#include "StoreRefusal.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"

#include <QPointer>

#include <future>
#include <utility>

DatabaseManager& DatabaseManager::shared() {
    return SharedInstance<DatabaseManager>::get("DatabaseManager");
}

// The manager is confined to the queue before the first turn is run, and the sync has that turn
// finished when the constructor returns.
DatabaseManager::DatabaseManager(SQLiteManager& sqliteManager, UserDefaults& userDefaults)
    : sqliteManager(sqliteManager), userDefaults(userDefaults),
      dbQueue(std::make_unique<SerialQueue>("com.app.database.queue")) {
    sqliteManager.confineTo(*dbQueue);
    dbQueue->sync([this] { migrateToSQLiteIfNeeded(); });
}

// Must run on the queue, which guards m_check. Several callers ask for the check; the first one
// moves it out of due and later calls return at once.
void DatabaseManager::startCheckIfDue() {
    if (m_check != Check::due)
        return;
    m_check = Check::running;
    // A file told at its opening is not checked; the repair finds nothing to do in it.
    if (sqliteManager.openProblem())
        return checkEnded(DamageFinding{});
    // The callback comes on the check's own thread, or on this one when the check was stopped
    // before it started. Either way it only queues checkEnded, because m_check, m_damageFound and
    // the waiters belong to the queue.
    sqliteManager.damageCheck().start([this](std::optional<DamageFinding> finding) {
        dbQueue->async([this, finding = std::move(finding)] { checkEnded(finding); });
    });
}

// Settles the check on the queue: the state becomes final first, then the finding is taken over
// and a repair may run, and the waiters are told last, so they see m_damageFound and the repaired
// rows.
void DatabaseManager::checkEnded(const std::optional<DamageFinding>& finding) {
    if (!finding) {
        m_check = Check::stopped;
    } else {
        m_check = Check::found;
        const auto checked = sqliteManager.takeFinding(*finding);
        // Just an error that means damage is kept. Any other error leaves m_damageFound empty, so
        // checkAtStart then reports none, as it does for a sound file.
        if (StoreRefusal::meansDamage(checked ? std::nullopt : std::optional(checked.error())))
            m_damageFound = checked.error();
        // A damaged file is never written; one the check could not read (another
        // program holds it) is left to the next start.
        // A repair that changed rows is a write the list has not seen.
        if (checked && sqliteManager.repairShiftedColumns())
            ++m_writes;
    }
    // The list is emptied before the calls, so a waiter that calls whenChecked again does not
    // change the list being walked; as the state is final by now, it is answered at once.
    for (const auto& then : std::exchange(m_checkWaiters, {}))
        then(m_check == Check::found);
}

// Must run on the queue. While the check is still due this only stores the waiter and starts
// nothing, so callers run startCheckIfDue first.
void DatabaseManager::whenChecked(std::function<void(bool found)> then) {
    if (m_check == Check::found || m_check == Check::stopped)
        return then(m_check == Check::found);
    m_checkWaiters.push_back(std::move(then));
}

void DatabaseManager::stopCheck() { sqliteManager.damageCheck().stop(); }

DatabaseManager::~DatabaseManager() {
    // Its finding is handed to the queue, which drains after it.
    stopCheck();
}

Error DatabaseManager::noteNotFoundError() {
    return Error{QStringLiteral("DatabaseManager"), 1, QStringLiteral("Note not found")};
}

// A missing flag counts as false. Nothing but the flag is written, and only when it is not already
// true.
void DatabaseManager::migrateToSQLiteIfNeeded() {
    if (!userDefaults.boolean(migrationKey).value_or(false))
        userDefaults.set(migrationKey, true);
}

// The write decides success. A read-back that fails or finds no row does not turn a finished save
// into an error; the caller then gets the note it passed in.
Result<Note> DatabaseManager::saveOnQueue(const Note& note) {
    auto saved = sqliteManager.saveNote(note);
    if (!saved)
        return saved.error();
    auto stored = sqliteManager.getNote(note.id);
    return stored && stored.value() ? *stored.value() : note;
}

// The read-back is also how a missing row is noticed: an update that succeeds but leaves no row to
// read becomes "Note not found". A read-back that fails proves nothing about the row, so the given
// note is returned.
Result<Note> DatabaseManager::updateOnQueue(const Note& note) {
    auto updated = sqliteManager.updateNote(note);
    if (!updated)
        return updated.error();
    auto stored = sqliteManager.getNote(note.id);
    if (!stored)
        return note;
    if (!stored.value())
        return noteNotFoundError();
    return *stored.value();
}

Result<void> DatabaseManager::deleteOnQueue(const QUuid& id) {
    return sqliteManager.deleteNote(id);
}

Result<Note> DatabaseManager::saveNote(const Note& note) {
    return dbQueue->sync([&] {
        // Counted before the write and whatever its outcome, so a listing stamped earlier no
        // longer matches even after a failed write.
        ++m_writes;
        return saveOnQueue(note);
    });
}

Result<Note> DatabaseManager::updateNote(const Note& note) {
    return dbQueue->sync([&] {
        ++m_writes;
        return updateOnQueue(note);
    });
}

void DatabaseManager::queueSave(const Note& note, std::function<void(Result<Note>)> done) {
    // The note is copied into the turn, because the caller's reference may be gone when it runs.
    dbQueue->async([this, note, done = std::move(done)] {
        ++m_writes;
        done(saveOnQueue(note));
    });
}

void DatabaseManager::queueUpdate(const Note& note, std::function<void(Result<Note>)> done) {
    dbQueue->async([this, note, done = std::move(done)] {
        ++m_writes;
        done(updateOnQueue(note));
    });
}

void DatabaseManager::queueChange(const QUuid& id, std::function<void(Note&)> change,
                                  std::function<void(Result<Note>)> done) {
    dbQueue->async([this, id, change = std::move(change), done = std::move(done)]() -> void {
        // Counted even when the note turns out to be missing, so each queued call moves the count
        // by exactly one and an asker can keep its stamp in step.
        ++m_writes;
        // What every write before this one left.
        auto found = sqliteManager.getNote(id);
        if (!found)
            return done(found.error());
        if (!found.value())
            return done(noteNotFoundError());
        Note changed = *found.value();
        // Reading, changing and writing share one turn, so no other queued write can fall between
        // them and be overwritten.
        change(changed);
        done(updateOnQueue(changed));
    });
}

void DatabaseManager::queueDelete(const QList<QUuid>& ids, std::function<void(Result<void>)> done) {
    dbQueue->async([this, ids, done = std::move(done)] {
        // One call counts once, however many ids it has: with m_writes at 4, deleting three notes
        // gives 5.
        ++m_writes;
        // Every row is tried; the first failure is the one reported.
        Result<void> outcome;
        for (const auto& id : ids) {
            auto deleted = deleteOnQueue(id);
            // The outcome starts as success and turns false at the first failure, which closes
            // this test. If the second and third of three deletions fail, the second's error is
            // reported.
            if (!deleted && outcome)
                outcome = deleted;
        }
        done(outcome);
    });
}

// Blocks until the check has ended, so calling it from the queue would never return. The promise
// lives on this stack and is captured by reference, which holds because the wait outlasts the
// callback.
void DatabaseManager::waitForQueue() {
    std::promise<void> checked;
    dbQueue->async([this, &checked] {
        startCheckIfDue();
        whenChecked([&checked](bool) { checked.set_value(); });
    });
    checked.get_future().wait();
}

Result<QList<Note>> DatabaseManager::loadNotes() {
    return dbQueue->sync([this] { return sqliteManager.loadAllNotes(); });
}

ListingStamp DatabaseManager::stampNow() {
    // An unreadable mark never matches, so the file is read.
    return {m_writes, sqliteManager.othersCommits().value_or(-1)};
}

void DatabaseManager::queueListing(std::function<void(Result<std::optional<NoteListing>>)> done,
                                   std::optional<ListingStamp> unlessAt) {
    // The list comes first, the check after it, so the two never share the
    // disk while the list is read. The list never writes the columns the
    // repair mends, so its copies cannot undo it.
    dbQueue->async([this, done = std::move(done), unlessAt] {
        // Taken before the read: another program's commit during it makes the next listing read again.
        const ListingStamp stamp = stampNow();
        // Two unreadable marks would both be -1 and compare equal, so {3, -1} against {3, -1}
        // would pass as unchanged; the test for a mark of at least 0 forces a read instead.
        if (unlessAt && *unlessAt == stamp && stamp.othersCommits >= 0) {
            done(std::optional<NoteListing>());
        } else if (auto listed = sqliteManager.loadNoteListing()) {
            done(std::optional(NoteListing{std::move(listed).value(), stamp}));
        } else {
            done(listed.error());
        }
        // Reached after a listing that was read, skipped or failed, so the check does not depend
        // on the list having loaded.
        startCheckIfDue();
    });
}

void DatabaseManager::queueGetNote(const QUuid& id, std::function<void(Result<std::optional<Note>>)> done) {
    dbQueue->async([this, id, done = std::move(done)] { done(sqliteManager.getNote(id)); });
}

void DatabaseManager::queueNotesRecordedIn(const QStringList& folders,
                                           std::function<void(Result<QHash<QString, QUuid>>)> done) {
    dbQueue->async([this, folders, done = std::move(done)] { done(sqliteManager.notesRecordedIn(folders)); });
}

void DatabaseManager::queueNotesHeld(const QList<QUuid>& ids, std::function<void(Result<QSet<QUuid>>)> done) {
    dbQueue->async([this, ids, done = std::move(done)] { done(sqliteManager.notesHeld(ids)); });
}

Result<void> DatabaseManager::deleteNote(const QUuid& id) {
    return dbQueue->sync([&] {
        ++m_writes;
        return deleteOnQueue(id);
    });
}

// Holds the queue for its whole run, so other database work waits behind it.
QString DatabaseManager::checkIntegrity() {
    return dbQueue->sync([this] { return sqliteManager.checkIntegrity(); });
}

const std::optional<Error>& DatabaseManager::openProblem() const { return sqliteManager.openProblem(); }

const QString& DatabaseManager::databasePath() const { return sqliteManager.dbPath(); }

// The completion is never called when the check was stopped. Asked after the check has ended, it
// is answered from the kept finding without another check.
void DatabaseManager::checkAtStart(QObject* context, Completion<std::optional<Error>> completion) {
    // The guard is made here, on the main thread, and only read there.
    dbQueue->async([this, completion = std::move(completion), guard = QPointer<QObject>(context)] {
        startCheckIfDue();
        whenChecked([this, completion, guard](bool found) {
            if (!found)
                return;
            // The damage is copied here, still on the queue that guards it, so the main thread
            // never touches the member.
            MainThread::post([damage = m_damageFound, completion, guard] {
                if (guard)
                    completion(damage);
            });
        });
    });
}

template <class T>
void DatabaseManager::runAsync(QObject* context, std::function<Result<T>()> body, Completion<T> completion) {
    // The guard is made here, on the main thread, and only read there.
    dbQueue->async(
        [body = std::move(body), completion = std::move(completion), guard = QPointer<QObject>(context)] {
            // The capture's initializer runs body here on the queue; only the finished result
            // travels to the main thread. Moving the call into the posted function would put
            // database work on the main thread. A destroyed context drops the result, but body has
            // run all the same.
            MainThread::post([result = body(), completion, guard] {
                if (guard)
                    completion(result);
            });
        });
}

void DatabaseManager::checkBeforeSave(QObject* context, Completion<QString> completion) {
    runAsync<QString>(context, [this]() -> Result<QString> { return sqliteManager.checkBeforeWrite(); },
                      std::move(completion));
}

void DatabaseManager::getNote(const QUuid& id, QObject* context, Completion<std::optional<Note>> completion) {
    runAsync<std::optional<Note>>(context, [this, id] { return sqliteManager.getNote(id); }, std::move(completion));
}

// Reads the whole note and writes it back in one turn, so the other columns keep what earlier
// writes left. The note is not read back, as the completion carries only success or an error.
void DatabaseManager::updateAIConversation(const QUuid& id, const QString& conversation, QObject* context,
                                           Completion<void> completion) {
    runAsync<void>(
        context,
        [this, id, conversation]() -> Result<void> {
            ++m_writes;
            auto found = sqliteManager.getNote(id);
            if (!found)
                return found.error();
            if (!found.value())
                return noteNotFoundError();
            auto note = *found.value();
            note.aiConversation = conversation;
            note.updatedAt = IsoDate::now();
            return sqliteManager.updateNote(note);
        },
        std::move(completion));
}

void DatabaseManager::searchNotesWithSnippets(const QString& query,
                                              const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                                              bool includeTranscript, QObject* context,
                                              Completion<QList<SearchResult>> completion, const SearchScope& scope) {
    // The scope is copied into the turn, so it stays with the search while that waits in the
    // queue.
    runAsync<QList<SearchResult>>(
        context,
        [this, query, parsedTerms, includeTranscript, scope] {
            return sqliteManager.searchNotes(query, parsedTerms, includeTranscript, scope);
        },
        std::move(completion));
}

void DatabaseManager::loadSnippets(const QString& query,
                                   const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                                   bool includeTranscript, const QList<QUuid>& ids,
                                   const std::shared_ptr<const CancelFlag>& cancel, QObject* context,
                                   Completion<QHash<QUuid, QList<SearchResult::MatchSnippet>>> completion) {
    // The turn holds its own share of the cancel flag, which keeps the flag alive even if the
    // asker lets go of it before the excerpts are made.
    runAsync<QHash<QUuid, QList<SearchResult::MatchSnippet>>>(
        context,
        [this, query, parsedTerms, includeTranscript, ids, cancel] {
            return sqliteManager.snippets(query, parsedTerms, includeTranscript, ids, cancel);
        },
        std::move(completion));
}
