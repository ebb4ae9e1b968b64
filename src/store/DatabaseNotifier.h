#pragma once

#include "Note.h"
#include "NoteListing.h"
#include "SearchResult.h"
#include "platform/Error.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class CancelFlag;
class DatabaseManager;

// The main-thread face of the notes store: publishes every note (newest first),
// the latest search results and the last database error, and carries every
// write to the database manager.
//
// The published notes are read as the list shows them, without their texts
// (Note::textsLoaded false), except those a write or loadTexts() published,
// which carry the texts the file holds; a note's texts are read when it is
// opened (DatabaseManager::getNote).
//
// Main thread only. A load runs on the database queue and publishes in the
// order of the writes, like one of them; `isLoading` is set until then. A
// load that is not forced reads the file only when something else changed it
// since the list was read (another program, or a write not made here); else
// it publishes the list as the writes here left it, which is what a read
// would give, without holding the queue. Saves, updates and deletes
// are the store's one writer: each returns at once and is written on the
// database queue, after every write queued before it, so a later write of a
// row always lands after an earlier one and is never overwritten by it. When a
// write is done the published list is changed in place, to the order and
// contents a full load would give (a save without reload puts its note before
// others created in the same second); the writes publish in the order they
// were queued, and then `done`, if given, learns the outcome. A failure is
// also published as `error`, except an update of a note that is no longer
// stored, which only `done` learns (the caller knows what that means for it).
// waitForPendingWrites() is for the moments that must not lose a write:
// leaving a screen and quitting. A search runs
// on the database queue; a newer search stops an older one, queued or running,
// and only the latest search's results are published.
//
// A row's excerpts take a read of its whole transcript, so a search makes them
// only for its first `snippetRowsAtOnce` rows; the later rows come with
// `snippetsPending` set, and the list asks for theirs with loadSnippets() as
// they come into view.
class DatabaseNotifier {
public:
    // About a screenful of hits at the window's default size.
    static constexpr qsizetype snippetRowsAtOnce = 12;

    static DatabaseNotifier& shared();

    // Starts the first load, and after it the check of the file for damage.
    explicit DatabaseNotifier(DatabaseManager& databaseManager);
    ~DatabaseNotifier();
    DatabaseNotifier(const DatabaseNotifier&) = delete;
    DatabaseNotifier& operator=(const DatabaseNotifier&) = delete;

    Published<QList<Note>> notes;
    Published<QList<SearchResult>> searchResults;
    Published<bool> isLoading{false};
    Published<bool> isSearching{false};
    Published<std::optional<Error>> error;
    // Why meetings cannot be kept in the notes file, said for the user with
    // where it is and what to do: the opening's (DatabaseManager::openProblem),
    // or damage found afterwards, by the check at start, which follows the
    // first listing, or by a read or write the file refused as damaged. The
    // first one found stays.
    Published<std::optional<Error>> openProblem;
    Published<bool> hasLoadedData{false};
    // Live meetings-list models; they keep it, never below 0.
    qint64 activeSubscribers = 0;

    using WriteCompletion = std::function<void(const Result<void>&)>;

    void loadNotes(bool force = false);
    // Reads the note's texts on the database queue and publishes the note
    // with them in its place in `notes`; a note no longer listed is left out.
    void loadTexts(const QUuid& id);
    void saveNote(const Note& note, bool reload, WriteCompletion done = {});
    void updateNote(const Note& note, WriteCompletion done = {});
    // Updates the columns `change` sets and keeps the others as the row holds
    // them when its turn comes (DatabaseManager::queueChange). `change` runs
    // on the database queue. A caller that tells the user of a failure itself
    // (`callerTells`) has it left out of `error`, unless it means damage, so
    // that it is told once.
    void changeNote(const QUuid& id, std::function<void(Note&)> change, WriteCompletion done = {},
                    bool callerTells = false);
    void deleteNote(const QUuid& id, WriteCompletion done = {});
    // Every note is tried; `done` and `error` learn the first failure.
    void deleteNotes(const QList<QUuid>& ids, WriteCompletion done = {});
    // Returns once every write and load queued so far is in the file and
    // published, and its `done` has run (writes those queue are waited for too).
    void waitForPendingWrites();
    bool hasPendingWrites() const;
    void search(const QString& query);
    // Makes the pending excerpts of these rows of the published search results
    // on the database queue, then publishes `searchResults` again with them and
    // `snippetsPending` cleared. Rows that are not pending, already asked for,
    // or not in the latest search's results are skipped; a newer search drops
    // the answer. A failure is published as `error` and the rows may be asked
    // for again.
    void loadSnippets(const QList<QUuid>& ids);

private:
    struct PendingWrites;
    // Takes the next place in the publishing order. The function returned is
    // called on the queue once the write is done, with the step that publishes it.
    std::function<void(std::function<void()>)> reserveWrite();
    void publishFinishedWrites();
    void publishLoaded(const Result<std::optional<NoteListing>>& loaded, bool force,
                       quint64 writesBefore);
    // The stamp the file has while it holds nothing but the published list and
    // the writes queued here since; none when the list is not known to be so.
    std::optional<ListingStamp> listedStamp() const;
    void publishTexts(const Result<std::optional<Note>>& found);
    void publishSaved(const Result<Note>& saved, bool reload, const WriteCompletion& done);
    void publishUpdated(const Result<Note>& updated, const WriteCompletion& done, bool callerTells = false);
    void publishDeleted(const QList<QUuid>& ids, const Result<void>& deleted, const WriteCompletion& done);
    void publishAllNotesAsResults();
    // What a full load publishes after a successful write: no error, `changed`, loaded.
    void publishWritten(QList<Note> changed);
    void tellOpenProblem(const Error& problem);
    void fillSnippets(const QSet<QUuid>& asked, const QHash<QUuid, QList<SearchResult::MatchSnippet>>& snippets);

    DatabaseManager& databaseManager;
    // Numbers the searches; a result whose number is no longer the latest is dropped.
    quint64 m_latestSearch = 0;
    // The search whose results are published; 0 for the unfiltered list.
    quint64 m_publishedSearch = 0;
    // What the latest search looks for, to make its pending excerpts with.
    QString m_searchQuery;
    QList<SearchResult::SearchTerm> m_searchTerms;
    // Raised when a newer search starts or the notifier goes away.
    std::shared_ptr<CancelFlag> m_searchCancel;
    // Rows of the latest search whose excerpts are made or being made.
    QSet<QUuid> m_snippetsAsked;
    // Shared with the queued writes, which may finish after the notifier is gone.
    std::shared_ptr<PendingWrites> m_pendingWrites;
    // The writes queued here so far, and the listing the published list comes
    // from with how many of them were queued before it.
    quint64 m_writesQueued = 0;
    struct Listed {
        ListingStamp stamp;
        quint64 writesBefore = 0;
    };
    std::optional<Listed> m_listed;
    // Turns an error that says the file is damaged into the open problem.
    Subscription m_damageWatch;
    // Late completions and posted work are dropped once the notifier is gone.
    QObject m_context;
};
