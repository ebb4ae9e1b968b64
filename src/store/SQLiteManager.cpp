#include "SQLiteManager.h"

#include "ListedNotes.h"
#include "NoteReader.h"
#include "NoteRowWriter.h"
#include "NotesSearch.h"
#include "SQLiteConnection.h"
#include "SchemaMigration.h"
#include "SearchScope.h"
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
        QDir().mkpath(folder);
    }
    return QDir(folder).filePath(QStringLiteral("notes.sqlite"));
}

SQLiteManager::SQLiteManager(QString dbPath)
    : db(std::make_unique<SQLiteConnection>(dbPath)), m_listedNotes(std::make_unique<ListedNotes>()),
      m_dbPath(std::move(dbPath)) {
    const QString path = QDir::toNativeSeparators(m_dbPath);
    if (!db->isOpen()) {
        Log("SQLiteManager").error("Could not open the notes database: %s", qPrintable(db->errorMessage()));
        m_openProblem = Error{QStringLiteral("SQLiteManager"), db->errorCode(),
                              QStringLiteral("The notes database at %1 can't be opened (%2), so meetings can't be "
                                             "saved or shown. Check that the file and its folder exist and are yours, "
                                             "then restart BrindleQuorum.")
                                  .arg(path, db->errorMessage())};
        return;
    }
    const auto version = SchemaMigration(*db).version();
    if (!version) {
        // Creating tables here could overwrite a file that belongs to someone else.
        Log("SQLiteManager").error("The notes database cannot be read: %s", qPrintable(db->errorMessage()));
        m_openProblem = Error{QStringLiteral("SQLiteManager"), db->errorCode(),
                              QStringLiteral("The notes database at %1 is damaged and can't be read. Nothing has been "
                                             "written to it. Move it aside or restore it from a backup, then restart "
                                             "BrindleQuorum to start a new one.")
                                  .arg(path)};
        db->closeRefusing(db->errorCode(), db->errorMessage());
        return;
    }
    if (!isWritable()) {
        Log("SQLiteManager").error("The notes database is read-only");
        m_openProblem = Error{QStringLiteral("SQLiteManager"), SQLITE_READONLY,
                              QStringLiteral("The notes database at %1 is read-only, so new meetings and changes "
                                             "can't be saved. Make the file and its folder writable, then restart "
                                             "BrindleQuorum.")
                                  .arg(path)};
        return;
    }
    SchemaMigration(*db).bringUpToDate(*version, schemaVersion);
}

SQLiteManager::~SQLiteManager() = default;

void SQLiteManager::confineTo(const SerialQueue& queue) { db->confineTo(queue); }

bool SQLiteManager::isWritable() const {
    // SQLite writes its journal beside the file, so the folder must take new files too.
    return !db->isReadOnly() && QFileInfo(QFileInfo(m_dbPath).absolutePath()).isWritable();
}

Result<void> SQLiteManager::saveNote(const Note& note) { return NoteRowWriter(*db).saveNote(note); }

Result<void> SQLiteManager::updateNote(const Note& note) { return NoteRowWriter(*db).updateNote(note); }

Result<QList<Note>> SQLiteManager::loadAllNotes() { return NoteReader(*db).loadAllNotes(); }

Result<QList<Note>> SQLiteManager::loadNoteListing() { return NoteReader(*db).loadNoteListing(); }

Result<std::optional<Note>> SQLiteManager::getNote(const QUuid& id) { return NoteReader(*db).getNote(id); }

Result<void> SQLiteManager::deleteNote(const QUuid& id) { return NoteRowWriter(*db).deleteNote(id); }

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

void SQLiteManager::repairShiftedColumns() { NoteRowWriter(*db).repairShiftedColumns(); }

Result<QList<SearchResult>> SQLiteManager::searchNotes(const QString& query,
                                                       const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                                                       std::optional<bool> includeTranscript,
                                                       const SearchScope& scope) {
    if (!query.isEmpty())
        return NotesSearch(*db, *m_listedNotes).search(query, parsedTerms, includeTranscript, scope);
    auto notes = loadNoteListing();
    if (!notes)
        return notes.error();
    QList<SearchResult> results;
    for (const auto& note : notes.value())
        results.append(SearchResult::unfiltered(note));
    return results;
}

Result<QHash<QUuid, QList<SearchResult::MatchSnippet>>>
SQLiteManager::snippets(const QString& query, const std::optional<QList<SearchResult::SearchTerm>>& parsedTerms,
                        std::optional<bool> includeTranscript, const QList<QUuid>& ids,
                        const std::shared_ptr<const CancelFlag>& cancel) {
    return NotesSearch(*db, *m_listedNotes).snippets(query, parsedTerms, includeTranscript, ids, cancel);
}
