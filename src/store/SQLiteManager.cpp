/*
 * Opens the notes database, decides whether it can be used, and then runs reads, writes and
 * searches on one connection. The constructor tests the file in stages and stops at the first
 * problem, which it keeps in m_openProblem. Note reads go through watched(), which looks at a
 * failure for signs of damage; saves, updates and deletions go through guardedWrite(), which first
 * tests m_writesRefused and pauses the damage check. Once damage is seen, m_writesRefused is set
 * and stays set, so reads can go on while later writes are turned away.
 */
#include "SQLiteManager.h"

#include "DamageCheck.h"
#include "ListedNotes.h"
#include "NoteReader.h"
#include "NoteRowWriter.h"
#include "NotesSearch.h"
#include "OpenProblem.h"
#include "SQLiteConnection.h"
#include "SchemaMigration.h"
#include "SearchScope.h"
#include "StoreError.h"
#include "StoreRefusal.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstance.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

Error SQLiteManager::textsNotLoadedError() { return NoteRowWriter::textsNotLoadedError(); }

SQLiteManager& SQLiteManager::shared() {
    return SharedInstance<SQLiteManager>::get("SQLiteManager");
}

QString SQLiteManager::defaultDatabasePath() {
    QString folder = QDir(Paths::homeDocumentsDirectory()).filePath(QStringLiteral("BrindleQuorum"));
    if (!QDir().mkpath(folder)) {
        folder = QDir(Paths::userDocumentsDirectory()).filePath(QStringLiteral("BrindleQuorum"));
        // If this folder can't be made either, opening the file fails and the constructor reports
        // it.
        QDir().mkpath(folder);
    }
    return QDir(folder).filePath(QStringLiteral("notes.sqlite"));
}

// `dbPath` is moved last: members are set up in the order the class declares them, and m_dbPath
// stands after the two that still read the path.
SQLiteManager::SQLiteManager(QString dbPath, std::chrono::milliseconds busyTimeout)
    : db(std::make_unique<SQLiteConnection>(dbPath, SQLiteConnection::Access::readWrite, busyTimeout)),
      m_damageCheck(std::make_unique<DamageCheck>(dbPath, busyTimeout)),
      m_listedNotes(std::make_unique<ListedNotes>()),
      m_dbPath(std::move(dbPath)) {
    if (!db->isOpen()) {
        Log("SQLiteManager").error("Could not open the notes database: %s", qPrintable(db->errorMessage()));
        m_openProblem = OpenProblem::cannotOpen(m_dbPath, db->errorCode());
        return;
    }
    const auto version = SchemaMigration(*db).version();
    if (!version) {
        // Creating tables here could overwrite a file that belongs to someone else.
        Log("SQLiteManager").error("The notes database cannot be read: %s", qPrintable(db->errorMessage()));
        m_openProblem = OpenProblem::unreadable(m_dbPath, db->errorCode());
        // Both arguments are worked out before the close, so the code and message saved are those
        // of the failed read.
        db->closeRefusing(db->errorCode(), db->errorMessage());
        return;
    }
    // Has to come before the migration, which would write. The connection stays open, so the notes
    // can still be read.
    if (!isWritable()) {
        Log("SQLiteManager").error("The notes database is read-only");
        m_openProblem = OpenProblem::readOnly(m_dbPath);
        return;
    }
    if (auto brought = SchemaMigration(*db).bringUpToDate(*version, schemaVersion); !brought) {
        m_openProblem = OpenProblem::notBroughtUpToDate(m_dbPath, brought.error());
        // Its tables are not what this version writes; what it holds stays as it was.
        refuseWrites(brought.error().code, QStringLiteral("the notes database could not be brought up to date"));
    }
}

SQLiteManager::~SQLiteManager() = default;

void SQLiteManager::confineTo(const SerialQueue& queue) { db->confineTo(queue); }

Result<void> SQLiteManager::checkForDamage() {
    if (m_openProblem)
        return {};
    const auto finding = m_damageCheck->run();
    if (!finding)
        return StoreError::refused(QStringLiteral("checking for damage"), SQLITE_INTERRUPT,
                                   QStringLiteral("the check was stopped"));
    return takeFinding(*finding);
}

Result<void> SQLiteManager::takeFinding(const DamageFinding& finding) {
    if (m_openProblem)
        return {};
    switch (finding.kind) {
    case DamageFinding::Kind::sound:
        return {};
    case DamageFinding::Kind::unreadable:
        Log("SQLiteManager").error("Could not check the notes database for damage: %s", qPrintable(finding.detail));
        // Nothing was learned about the file itself, so writes stay allowed.
        return finding.error;
    case DamageFinding::Kind::damaged:
        break;
    }
    Log("SQLiteManager").error("The notes database is damaged: %s", qPrintable(finding.detail));
    refuseWrites(SQLITE_CORRUPT, QStringLiteral("the notes database is damaged"));
    return OpenProblem::damaged(m_dbPath);
}

QString SQLiteManager::checkBeforeWrite() {
    // A refusal with another code comes from a failed schema step and isn't damage, so the header
    // is still read. "ok" then speaks only of the header: guardedWrite() still turns the write
    // away.
    if (m_writesRefused && m_writesRefused->first == SQLITE_CORRUPT)
        return m_writesRefused->second;
    // SQLite reads the header afresh for each transaction: one overwritten
    // since the start fails here.
    auto header = db->prepare(QStringLiteral("PRAGMA schema_version;"));
    if (header.isValid() && header.step() == SQLITE_ROW)
        return QStringLiteral("ok");
    // Taken before watched(), whose refusal runs another statement and so replaces the
    // connection's latest error.
    const Error failed = StoreError::during(*db, QStringLiteral("checking before a write"));
    // Damage met here refuses the writes after it, as any read that meets it does.
    watched(Result<void>(failed));
    return failed.description;
}

// Nothing here lifts a refusal, so it lasts as long as the object; a later call only replaces the
// code and reason.
void SQLiteManager::refuseWrites(int code, const QString& reason) {
    m_writesRefused = std::make_pair(code, reason);
    // SQLite itself then refuses whatever write might still be tried.
    db->execute(QStringLiteral("PRAGMA query_only = 1;"));
}

Result<void> SQLiteManager::guardedWrite(const QString& operation, const std::function<Result<void>()>& write) {
    if (m_writesRefused)
        return StoreError::refused(operation, m_writesRefused->first, m_writesRefused->second);
    // Held by name until the function returns, so the check stays paused through the write and the
    // look at its result.
    const DamageCheck::Pause checkPaused(*m_damageCheck);
    return watched(write());
}

// Passes `result` through unchanged. Of the failures, only the first that means damage is logged
// and sets the refusal; the tests before it keep a later one from doing so again.
template <class T>
Result<T> SQLiteManager::watched(Result<T> result) {
    // A file told at its opening is closed, or takes no writes, already.
    if (result || m_openProblem || m_writesRefused || !StoreRefusal::meansDamage(result.error()))
        return result;
    Log("SQLiteManager").error("The notes database is damaged: %s", qPrintable(result.error().description));
    refuseWrites(SQLITE_CORRUPT, QStringLiteral("the notes database is damaged"));
    return result;
}

bool SQLiteManager::isWritable() const {
    // SQLite writes its journal beside the file, so the folder must take new files too.
    return !db->isReadOnly() && QFileInfo(QFileInfo(m_dbPath).absolutePath()).isWritable();
}

Result<void> SQLiteManager::saveNote(const Note& note) {
    return guardedWrite(QStringLiteral("saving note"), [&] { return NoteRowWriter(*db).saveNote(note); });
}

Result<void> SQLiteManager::updateNote(const Note& note) {
    return guardedWrite(QStringLiteral("updating note"), [&] { return NoteRowWriter(*db).updateNote(note); });
}

Result<QList<Note>> SQLiteManager::loadAllNotes() { return watched(NoteReader(*db).loadAllNotes()); }

Result<QList<Note>> SQLiteManager::loadNoteListing() { return watched(NoteReader(*db).loadNoteListing()); }

Result<std::optional<Note>> SQLiteManager::getNote(const QUuid& id) { return watched(NoteReader(*db).getNote(id)); }

Result<QHash<QString, QUuid>> SQLiteManager::notesRecordedIn(const QStringList& folders) {
    return watched(NoteReader(*db).notesRecordedIn(folders));
}

Result<QSet<QUuid>> SQLiteManager::notesHeld(const QList<QUuid>& ids) {
    return watched(NoteReader(*db).notesHeld(ids));
}

// Only the second half of the stamp is used, as the first counts the rows this connection changes
// and would move with our own saves.
std::optional<qint64> SQLiteManager::othersCommits() {
    const auto stamp = db->changeStamp();
    return stamp ? std::optional(stamp->second) : std::nullopt;
}

Result<void> SQLiteManager::deleteNote(const QUuid& id) {
    return guardedWrite(QStringLiteral("deleting note"), [&] { return NoteRowWriter(*db).deleteNote(id); });
}

// Reads the whole file on this connection and hands back a failure as text too, so whatever isn't
// "ok" is a problem. It refuses no later writes, unlike takeFinding().
QString SQLiteManager::checkIntegrity() {
    auto statement = db->prepare(QStringLiteral("PRAGMA integrity_check;"));
    if (!statement.isValid())
        return QStringLiteral("Error preparing integrity_check: ") + db->errorMessage();
    if (statement.step() != SQLITE_ROW)
        return QStringLiteral("Error executing integrity_check step");
    if (statement.isNull(0))
        return QStringLiteral("Error retrieving check result");
    return statement.text(0);
}

// The answer is a bool, so this refuses and pauses by itself instead of through guardedWrite().
// False may mean refused writes as well as no changed row.
bool SQLiteManager::repairShiftedColumns() {
    if (m_writesRefused)
        return false;
    const DamageCheck::Pause checkPaused(*m_damageCheck);
    return NoteRowWriter(*db).repairShiftedColumns();
}

Result<QList<SearchResult>> SQLiteManager::searchNotes(const QString& query,
                                                       const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                                                       std::optional<bool> includeTranscript,
                                                       const SearchScope& scope) {
    // An empty query lists the notes, newest first, and the terms and scope play no part. One of
    // blanks only isn't empty and goes to NotesSearch.
    if (!query.isEmpty())
        return watched(NotesSearch(*db, *m_listedNotes).search(query, parsedTerms, includeTranscript, scope));
    auto notes = loadNoteListing();
    if (!notes)
        return notes.error();
    QList<SearchResult> results;
    for (const auto& note : notes.value())
        results.append(SearchResult::unfiltered(note));
    return results;
}

// An empty query has no path of its own here, unlike in searchNotes(). Both work over the same
// m_listedNotes.
Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>>
SQLiteManager::snippets(const QString& query, const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                        std::optional<bool> includeTranscript, const QList<QUuid>& ids,
                        const std::shared_ptr<const CancelFlag>& cancel) {
    return watched(NotesSearch(*db, *m_listedNotes).snippets(query, parsedTerms, includeTranscript, ids, cancel));
}
