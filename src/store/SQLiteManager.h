#pragma once

#include "DamageFinding.h"
#include "SQLiteConnection.h"
#include "SearchResult.h"
#include "SearchScope.h"
#include "platform/Error.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CancelFlag;
class DamageCheck;
class ListedNotes;
class SerialQueue;

// The one connection that writes the notes database and every statement run
// on it. Opening and the schema are its own; reading, writing and searching
// notes are handed to NoteReader, NoteRowWriter and NotesSearch over the
// connection. The check for damage reads the file on a connection of its own.
//
// Not thread-safe, but for damageCheck(): construction opens, creates or
// migrates the file on the calling thread; afterwards the owner confines it to
// one queue (see confineTo()), and calls from any other thread fail with
// SQLITE_MISUSE.
// Errors are domain "SQLiteManager", SQLite's primary result code and
// "SQLite error during <operation>: <message>".
class SQLiteManager {
public:
    static constexpr int schemaVersion = 9;

    // "notes.sqlite" in Documents/BrindleQuorum of the user's home folder.
    static SQLiteManager& shared();
    static QString defaultDatabasePath();
    static Error textsNotLoadedError();

    // Its statements wait `busyTimeout` for another program's lock on the file (SQLiteConnection).
    explicit SQLiteManager(QString dbPath,
                           std::chrono::milliseconds busyTimeout = SQLiteConnection::defaultBusyTimeout);
    ~SQLiteManager();
    SQLiteManager(const SQLiteManager&) = delete;
    SQLiteManager& operator=(const SQLiteManager&) = delete;

    const QString& dbPath() const { return m_dbPath; }
    // Why meetings cannot be kept in the file, said for the user with the
    // file's path and what to do (OpenProblem): it could not be opened, it
    // cannot be read, it is read-only, or it could not be brought up to this
    // version's schema. None when the file is usable. Set by the constructor
    // and not changed afterwards. A file that cannot be read or brought up to
    // date is never written.
    const std::optional<Error>& openProblem() const { return m_openProblem; }
    void confineTo(const SerialQueue& queue);

    // The check of the file for damage (PRAGMA integrity_check), which opening
    // it does not do: its header and schema may be sound and a page in its
    // middle damaged, or an index out of step with its table. It reads every
    // page on a connection of its own, off the database queue; the writes here
    // pause it (DamageCheck). Takes a while on a large file, unless nobody has
    // written the file since it last found it sound. Thread-safe.
    DamageCheck& damageCheck() { return *m_damageCheck; }
    // Runs the check on the calling thread and takes in what it found.
    Result<void> checkForDamage();
    // What the check found, taken in: a damaged file fails with what it is,
    // said for the user (OpenProblem::damaged); a file the check could not
    // read (another program holds it, say) with the store's error. A file
    // with an open problem already is not judged.
    //
    // From a damaged file on, found by the check or by a read or write that
    // SQLite refused as damaged (SQLITE_CORRUPT, SQLITE_NOTADB), every write
    // is refused with SQLITE_CORRUPT and nothing more is written to the file.
    Result<void> takeFinding(const DamageFinding& finding);
    // The check before a write that must not land in a damaged file: "ok"
    // unless the file is known to be damaged, by the check or by what SQLite
    // refused, or its header, read afresh, is not sound; otherwise what is
    // wrong. It reads no page but the first, so it costs the same at any size.
    QString checkBeforeWrite();

    // A note without its texts (Note::textsLoaded) is refused with textsNotLoadedError().
    Result<void> saveNote(const Note& note);
    // One transaction; an id that matches no row changes nothing and succeeds.
    // Of a note without its texts only the title and updated time are
    // written; the row keeps the rest.
    Result<void> updateNote(const Note& note);
    // Newest created_at first. A read that fails part-way is an error, never a shorter list.
    Result<QList<Note>> loadAllNotes();
    // The same notes in the same order, read as the list shows them: without
    // their texts (Note::textsLoaded is false).
    Result<QList<Note>> loadNoteListing();
    Result<std::optional<Note>> getNote(const QUuid& id);
    // The notes recorded in each of `folders` (NoteReader::notesRecordedIn).
    Result<QHash<QString, QUuid>> notesRecordedIn(const QStringList& folders);
    // Which of the notes `ids` the file holds (NoteReader::notesHeld).
    Result<QSet<QUuid>> notesHeld(const QList<QUuid>& ids);
    // SQLite's mark of the commits that other connections, other programs
    // among them, have made to the file (PRAGMA data_version): it changes with
    // each. None when it cannot be read.
    std::optional<qint64> othersCommits();
    Result<void> deleteNote(const QUuid& id);
    // "ok" for a sound file, otherwise the first problem found.
    QString checkIntegrity();
    // Puts back values that earlier versions wrote into the wrong path column,
    // until the pass has once gone through the whole file (NotesSchema::hasRepairRun).
    // Whether it changed a row.
    bool repairShiftedColumns();
    // Searches SearchResult::searchableQuery(query); the notes of the results
    // are read as the list shows them (loadNoteListing). terms parsed from more
    // than that are parsed again from it. Excerpts are made for the first
    // `scope.snippetRows` rows only, since a row's excerpts take a read of its
    // whole transcript; the rest are marked snippetsPending.
    Result<QList<SearchResult>> searchNotes(const QString& query,
                                            const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                                            std::optional<bool> includeTranscript, const SearchScope& scope = {});
    // The excerpts that searchNotes with the same arguments gives the notes
    // `ids`, keyed by id; a note that no longer matches is left out.
    Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>>
    snippets(const QString& query, const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
             std::optional<bool> includeTranscript, const QList<QUuid>& ids,
             const std::shared_ptr<const CancelFlag>& cancel = {});

private:
    // True when the file and its folder can take writes.
    bool isWritable() const;
    // The connection takes no more writes; each is refused with `code` and `reason`.
    void refuseWrites(int code, const QString& reason);
    // `write` unless writes are refused.
    Result<void> guardedWrite(const QString& operation, const std::function<Result<void>()>& write);
    // `result` as it is; a failure that says the file is damaged refuses every later write.
    template <class T>
    Result<T> watched(Result<T> result);

    std::unique_ptr<SQLiteConnection> db;
    std::unique_ptr<DamageCheck> m_damageCheck;
    // What searches pick their hits from, kept between them.
    std::unique_ptr<ListedNotes> m_listedNotes;
    QString m_dbPath;
    std::optional<Error> m_openProblem;
    // Why writes are refused, when they are: the code and the reason.
    std::optional<std::pair<int, QString>> m_writesRefused;
};
