#pragma once

#include "Note.h"
#include "NoteListing.h"
#include "SearchResult.h"
#include "SearchScope.h"
#include "platform/Error.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CancelFlag;
struct DamageFinding;
class QObject;
class SerialQueue;
class SQLiteManager;
class UserDefaults;

// The road to the notes database: every SQLiteManager call runs on the serial
// queue "com.app.database.queue". It keeps no notes in memory: the file is
// the one copy.
//
// The synchronous operations block the caller until the queue has run them and
// must not be called from the queue itself. The asynchronous ones return at
// once and call their completion exactly once on the main thread, unless
// `context` (a main-thread object) has been destroyed by then.
class DatabaseManager {
public:
    template <class T>
    using Completion = std::function<void(Result<T>)>;

    static DatabaseManager& shared();

    // `sqliteManager` has opened and migrated its file; from here on it is
    // confined to the database queue. The check of the file for damage
    // (SQLiteManager::damageCheck) starts after the first listing
    // (queueListing), or when its finding is asked for, and runs beside the
    // queue, whose work never waits for it; once it has found the file sound,
    // the repair of rows that earlier versions wrote with shifted columns
    // (SQLiteManager::repairShiftedColumns) runs on the queue.
    DatabaseManager(SQLiteManager& sqliteManager, UserDefaults& userDefaults);
    // Stops the check (stopCheck).
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // Both writes hand back the note as the file now holds it (read back in the
    // same turn of the queue), texts and all; the note as given when it cannot
    // be read back.
    Result<Note> saveNote(const Note& note);
    // Reports "Note not found" when no row has the note's id.
    Result<Note> updateNote(const Note& note);
    // Every note with its texts.
    Result<QList<Note>> loadNotes();
    // Every note as the list shows it, without its texts
    // (SQLiteManager::loadNoteListing), read on the queue after the work queued
    // before; `done` runs on the queue. With `unlessAt`, the file is not read
    // when it is still as that stamp says (the asker's listing, counted on by
    // the writes the asker has queued since): `done` then gets none, and the
    // asker's list, which it has changed by its writes, is the listing.
    void queueListing(std::function<void(Result<std::optional<NoteListing>>)> done,
                      std::optional<ListingStamp> unlessAt = std::nullopt);
    // One note with its texts, read on the queue after the work queued before;
    // `done` runs on the queue.
    void queueGetNote(const QUuid& id, std::function<void(Result<std::optional<Note>>)> done);
    // The notes recorded in each of `folders`, by folder, read on the queue
    // after the work queued before; `done` runs on the queue.
    void queueNotesRecordedIn(const QStringList& folders, std::function<void(Result<QHash<QString, QUuid>>)> done);
    // Which of the notes `ids` the file holds, read on the queue after the
    // work queued before; `done` runs on the queue.
    void queueNotesHeld(const QList<QUuid>& ids, std::function<void(Result<QSet<QUuid>>)> done);
    Result<void> deleteNote(const QUuid& id);
    QString checkIntegrity();

    // The file's, as the opening found it (SQLiteManager::openProblem).
    const std::optional<Error>& openProblem() const;
    const QString& databasePath() const;
    // What the check for damage at start found, once it has run: the damaged
    // file told for the user, or none. Not called when the check was stopped.
    void checkAtStart(QObject* context, Completion<std::optional<Error>> completion);
    // Ends the check for damage at once, without a finding, for the rest of
    // the process: an application that quits does not wait for it, and the
    // next start checks the file again. Thread-safe.
    void stopCheck();

    // The same writes, queued: they return at once and run on the queue in the
    // order they were queued, after all work queued before them; `done` runs on
    // the queue right after its write.
    void queueSave(const Note& note, std::function<void(Result<Note>)> done);
    void queueUpdate(const Note& note, std::function<void(Result<Note>)> done);
    // An update of some columns: `change` is applied on the queue to the row as
    // the file holds it then, so the columns it leaves alone keep what the
    // writes before it left.
    void queueChange(const QUuid& id, std::function<void(Note&)> change,
                     std::function<void(Result<Note>)> done);
    void queueDelete(const QList<QUuid>& ids, std::function<void(Result<void>)> done);
    // Returns once the queue has run everything queued before the call, and
    // the check for damage and the repair after it have ended.
    void waitForQueue();

    // The check before a meeting is saved: "ok" unless the file is known to
    // be damaged or its header cannot be read (SQLiteManager::checkBeforeWrite).
    // It trusts the check at start and what SQLite refuses as damaged, so it
    // costs the same at any size, unlike checkIntegrity().
    void checkBeforeSave(QObject* context, Completion<QString> completion);
    // No such row gives none.
    void getNote(const QUuid& id, QObject* context, Completion<std::optional<Note>> completion);
    void updateAIConversation(const QUuid& id, const QString& conversation, QObject* context,
                              Completion<void> completion);
    // `scope` bounds the excerpts made at once and lets the asker stop a search
    // it no longer wants, queued or running (see SQLiteManager::searchNotes).
    void searchNotesWithSnippets(const QString& query,
                                 const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                                 bool includeTranscript, QObject* context, Completion<QList<SearchResult>> completion,
                                 const SearchScope& scope = {});
    // The excerpts a search left pending, for the notes `ids`
    // (SQLiteManager::snippets).
    void loadSnippets(const QString& query, const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                      bool includeTranscript, const QList<QUuid>& ids, const std::shared_ptr<const CancelFlag>& cancel,
                      QObject* context, Completion<QHash<QUuid, QList<SearchResult::MatchSnippet>>> completion);

    static Error noteNotFoundError();

private:
    // These run on the queue.
    void startCheckIfDue();
    // The check's finding, none when it was stopped.
    void checkEnded(const std::optional<DamageFinding>& finding);
    // `then` runs once the check has ended, told whether it gave a finding.
    void whenChecked(std::function<void(bool found)> then);
    Result<Note> saveOnQueue(const Note& note);
    Result<Note> updateOnQueue(const Note& note);
    Result<void> deleteOnQueue(const QUuid& id);
    ListingStamp stampNow();
    void migrateToSQLiteIfNeeded();
    // Runs `body` on the queue and hands its result to `completion` on the main thread.
    template <class T>
    void runAsync(QObject* context, std::function<Result<T>()> body, Completion<T> completion);

    // Where the check for damage is, and what it found; guarded by dbQueue.
    enum class Check { due, running, found, stopped };
    Check m_check = Check::due;
    std::optional<Error> m_damageFound;
    std::vector<std::function<void(bool)>> m_checkWaiters;
    // The writes run so far (ListingStamp); guarded by dbQueue.
    qint64 m_writes = 0;
    SQLiteManager& sqliteManager;
    UserDefaults& userDefaults;
    const QString migrationKey = QStringLiteral("SQLiteMigrationCompleted");
    // Last, so it drains and stops before the members its work uses go away.
    std::unique_ptr<SerialQueue> dbQueue;
};
